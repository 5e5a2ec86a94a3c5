#include "app/application.h"
#include "app/start.h"

int main(int argc, char** argv) {
  K2Application application(argc, argv);
  return app::RunEditor(application);
}
