// An exception that escapes a handler is shown, and the program goes on.

#include <QPushButton>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include "app/application.h"
#include "window_fixture.h"

using namespace windowtest;

// Clicks a button whose slot throws and checks that the exception ends up as one shown message,
// after which the button still works. Each test puts its own MessageRecorder into the application
// with SetMessages, wraps the throwing lambda in app::Guarded, clicks, and compares what was
// recorded. The application is built in main and held only by reference, so it has to outlive the
// test object.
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
      // The counter goes up before the throw, so it reads 1 after the failed click and 2 after the
      // good one.
      if (++clicks == 1) throw std::runtime_error("Не хватает памяти");
    }));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(messages.shown, QStringList{"Не хватает памяти"});
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 2);
    QCOMPARE(messages.shown.size(), 1);
    // The recorder is a local about to be destroyed; the application must not keep its address.
    application_.SetMessages(nullptr);
  }

  // What the standard library throws carries English; the box says only what it knows in
  // Russian.
  void LibraryExceptionsAreToldInRussian_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detail");
    const QString unexpected = QString::fromUtf8("Непредвиденная ошибка.");
    QTest::newRow("no memory") << 0 << unexpected << QString::fromUtf8("не хватает памяти");
    QTest::newRow("a file system's failure") << 1 << unexpected << QString::fromUtf8("файл не найден");
    QTest::newRow("a program's fault") << 2 << unexpected << QString();
    QTest::newRow("anything else") << 3 << unexpected << QString();
  }
  void LibraryExceptionsAreToldInRussian() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, detail);
    MessageRecorder messages;
    application_.SetMessages(&messages);
    QPushButton button;
    connect(&button, &QPushButton::clicked, app::Guarded([kind] {
      switch (kind) {
        case 0:
          throw std::bad_alloc();
        case 1:
          // The English "cannot open" must not reach the box: the expected detail matches the
          // error code instead.
          throw std::filesystem::filesystem_error("cannot open",
                                                  std::make_error_code(std::errc::no_such_file_or_directory));
        case 2:
          throw std::out_of_range("vector::_M_range_check");
        default:
          // An int is no std::exception, so a handler for that type alone would miss it.
          throw 42;
      }
    }));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(messages.shown, QStringList{text});
    QCOMPARE(messages.details, QStringList{detail});
    application_.SetMessages(nullptr);
  }

 private:
  K2Application& application_;
};

// Written out instead of QTEST_MAIN, because the tests need a K2Application.
int main(int argc, char** argv) {
  K2Application application(argc, argv);
  ExceptionsTest test(application);
  return QTest::qExec(&test, argc, argv);
}
#include "exceptions_test.moc"
