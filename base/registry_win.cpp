/*
 * Reads one text value from the machine registry and returns it as UTF-8. ReadMachineText opens
 * the key in each view in turn, asks for the value's type and size, and passes only string types
 * to ReadText, whose result goes through Expanded when it holds environment variables.
 */
#include <windows.h>

#include <vector>

#include "base/path.h"
#include "base/registry.h"

namespace base {

namespace {

std::wstring Wide(std::string_view utf8) { return PathFromUtf8(utf8).wstring(); }

std::string Utf8(const std::wstring& wide) { return PathToUtf8(std::filesystem::path(wide)); }

// The value's data as text; nothing when it cannot be read.
bool ReadText(HKEY key, const std::wstring& name, DWORD type, DWORD size, std::wstring* text) {
  // Room for a terminator that the stored data may lack; a value that grows between the two
  // reads is read again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    // For 10 stored bytes this makes 7 characters and offers 12 bytes to the call, so the last
    // character stays zero.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
    DWORD got = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    const LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got);
    if (rc == ERROR_MORE_DATA) {
      // On ERROR_MORE_DATA the call has put the size it needs into got.
      size = got;
      continue;
    }
    if (rc != ERROR_SUCCESS) return false;
    // Division drops an odd trailing byte.
    std::size_t length = got / sizeof(wchar_t);
    while (length > 0 && buffer[length - 1] == L'\0') --length;  // the stored terminator
    *text = std::wstring(buffer.data(), length);
    return true;
  }
  return false;
}

std::wstring Expanded(const std::wstring& text) {
  const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (needed == 0) return text;
  std::wstring out(needed, L'\0');
  const DWORD made = ExpandEnvironmentStringsW(text.c_str(), out.data(), needed);
  // The environment may change between the two calls; if the result no longer fits, the text stays
  // unexpanded.
  if (made == 0 || made > needed) return text;
  // The returned count includes the terminator, which the string must not keep.
  out.resize(made - 1);
  return out;
}

}  // namespace

RegistryText ReadMachineText(std::string_view keyName, std::string_view valueName) {
  RegistryText result;
  const std::wstring key = Wide(keyName);
  const std::wstring name = Wide(valueName);
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE | view, &handle) != ERROR_SUCCESS) continue;
    // Set before the value is read, so a missing or unreadable value still reports Found, with
    // empty text.
    result.state = RegistryText::State::Found;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(handle, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      std::wstring text;
      if (type != REG_SZ && type != REG_EXPAND_SZ) {
        result.state = RegistryText::State::ValueNotString;
        result.type = type;
      } else if (ReadText(handle, name, type, size, &text)) {
        // An unexpanded variable cannot name a folder.
        result.text = Utf8(type == REG_EXPAND_SZ ? Expanded(text) : text);
      }
    }
    RegCloseKey(handle);
    return result;
  }
  return result;
}

}  // namespace base
