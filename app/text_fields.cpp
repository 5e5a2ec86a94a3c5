#include "app/text_fields.h"

namespace app {

bool FollowMember(TextField& field, const std::filesystem::path& archive) {
  if (!field.resolved) return false;
  base::Result<edt::FieldPosition> now = edt::Reresolve(field.position, field.memberCp1251, archive);
  if (!now.ok()) {
    if (now.status().kind() == base::ErrorKind::NotFound) field.resolved = false;
    return false;
  }
  field.position = *now;
  return true;
}

}  // namespace app
