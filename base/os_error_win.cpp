#include <windows.h>

#include "base/os_error.h"

namespace base {

std::string SystemText(const SystemError& error) {
  if (error.domain != SystemError::Domain::Windows) return {};
  const unsigned long code = error.code;
  wchar_t* text = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = n > 0 && text ? std::wstring(text, n) : std::wstring();
  if (text) LocalFree(text);
  // The system ends its texts with a line break, which has no place inside one line.
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) wide.pop_back();
  if (wide.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr, nullptr);
  }
  return utf8;
}

// The system's category holds Windows' own codes; the generic one, errno values.
SystemError ErrorOf(const std::error_code& ec) {
  if (!ec) return {};
  if (ec.category() == std::system_category()) return WindowsError(static_cast<unsigned long>(ec.value()));
  return ErrnoError(ec.value());
}

}  // namespace base
