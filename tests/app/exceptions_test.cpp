// An exception that escapes a handler is shown, and the program goes on.

#include <QPushButton>
#include <stdexcept>

#include "app/application.h"
#include "window_fixture.h"

using namespace windowtest;

class ExceptionsTest : public QObject {
  Q_OBJECT

 public:
  explicit ExceptionsTest(K2Application& application) : application_(application) {}

 private slots:
  void HandlerExceptionIsShownAndTheProgramGoesOn() {
    MessageRecorder messages;
    application_.SetMessages(&messages);
    QPushButton button;
    int clicks = 0;
    connect(&button, &QPushButton::clicked, app::Guarded([&] {
      if (++clicks == 1) throw std::runtime_error("Не хватает памяти");
    }));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(messages.shown, QStringList{"Не хватает памяти"});
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 2);
    QCOMPARE(messages.shown.size(), 1);
    application_.SetMessages(nullptr);
  }

 private:
  K2Application& application_;
};

int main(int argc, char** argv) {
  K2Application application(argc, argv);
  ExceptionsTest test(application);
  return QTest::qExec(&test, argc, argv);
}
#include "exceptions_test.moc"
