/*
 * Looks the field's member up again in the archive; the kept position changes only on success.
 */
#include "app/text_fields.h"

namespace app {

base::Status FollowMember(TextField& field, const std::filesystem::path& archive) {
  if (!field.resolved) return base::Status::Fail(base::ErrorKind::NotFound, base::Reason::ProgramFault).In(archive);
  base::Result<edt::FieldPosition> now = edt::Reresolve(field.position, field.memberCp1251, archive);
  if (!now.ok()) {
    // Any other failure leaves the field resolved, so a later call can try again.
    if (now.status().kind() == base::ErrorKind::NotFound) field.resolved = false;
    return now.status();
  }
  field.position = *now;
  return base::Status::Ok();
}

}  // namespace app
