#pragma once
// What a few window tests look at beyond TForm1's named members: the window's own
// bookkeeping, reached as a friend of TForm1.

#include <memory>
#include <optional>
#include <vector>

#include "app/aboutbox.h"
#include "app/tform1.h"
#include "pages/merc_page.h"
#include "window_fixture.h"

namespace windowtest {

class FormInternals {
 public:
  explicit FormInternals(TForm1& form) : form_(form) {}

  std::optional<QString> RunOpenDialog() { return form_.dialogRunner.RunOpen(form_.OpenDialog); }
  const QString& ConfirmedFolder() const { return form_.dialogRunner.ConfirmedFolder(); }
  app::CanCloseCheck Check(void (TForm1::*check)(app::DialogSetup*, bool&)) { return form_.Check(check); }
  const app::TextField& MercBioField() const { return form_.mercPage->mercBioField; }
  const std::vector<std::unique_ptr<TAboutBox>>& AboutBoxes() const { return form_.aboutBoxes; }
  // How extraction, adding and rebuilds tell how far they are and learn of a cancel.
  void SetProgress(std::function<bool(std::int64_t done, std::int64_t total)> progress) {
    form_.scriptedProgress = std::move(progress);
  }

 private:
  TForm1& form_;
};

inline FormInternals Internals(const Window& w) { return FormInternals(*w.form); }

}  // namespace windowtest
