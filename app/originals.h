#pragma once
// The originals of archives: kept before the window's first change to each archive, put
// back or deleted from the game menu (N7 to N9, whose handlers on TForm1 forward here).
// The store is the one k2tool uses (base/backup.h).

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

class TForm1;

namespace base {
struct Backup;
class BackupStore;
}

namespace app {

class Originals {
 public:
  // The switch as the settings remember it.
  explicit Originals(TForm1& form);

  bool Keeping() const { return keepOriginals; }
  // Keeps the archive's original before the window's first change to it, while the switch
  // is on; when that fails, asks whether to go on without one. False: nothing may change.
  bool KeepOriginalBeforeChange(const std::filesystem::path& archive);

  void N7Click();
  void N8Click();
  void N9Click();

  // Both content pages read their shown entry again, and the manager its list.
  void ReadPagesAgain();

 private:
  // Reads the backup store and, when it holds any, asks question (the store's listing as
  // its detail); act runs only on a yes. A store that cannot be read, or an empty one, is
  // said instead.
  void WithAgreedStore(std::string_view question,
                       const std::function<void(const base::BackupStore&, const std::vector<base::Backup>&)>& act);

  TForm1& form;
  bool keepOriginals;  // N7, as remembered
};

}  // namespace app
