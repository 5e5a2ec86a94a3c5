#pragma once
// One text value of a key below HKEY_LOCAL_MACHINE in the Windows registry, read the way
// the game's installers leave it: the 32-bit view first (where a 32-bit installer writes
// on 64-bit Windows), then the 64-bit one; the first view in which the key exists
// decides. Outside Windows there is no registry and every key is missing.

#include <string>
#include <string_view>

namespace base {

struct RegistryText {
  enum class State {
    KeyMissing,      // in neither view
    Found,           // the key exists; text is the value, empty when there is none
    ValueNotString,  // the value has another type; type says which
  };
  State state = State::KeyMissing;
  std::string text;        // UTF-8: exactly as stored (a trailing "\" stays), REG_EXPAND_SZ expanded
  unsigned long type = 0;  // the value's registry type, for ValueNotString
};

RegistryText ReadMachineText(std::string_view key, std::string_view value);

}  // namespace base
