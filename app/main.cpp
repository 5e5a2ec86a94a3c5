#include "app/application.h"
#include "app/start.h"

int main(int argc, char** argv) {
  // Before the application object, which needs a display.
  if (const auto status = app::AnswerVersion(argc, argv)) return *status;
  K2Application application(argc, argv);
  return app::RunEditor(application);
}
