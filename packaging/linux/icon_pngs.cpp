// Writes each picture of the Windows icon (app/windows/k2.ico) as SIZE.png, for the hicolor
// theme: the desktop gets the very sizes that scripts/draw-icon.sh drew, nothing rescaled.
// Usage: k2_icon_pngs ICON FOLDER

#include <QDir>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <set>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: k2_icon_pngs ICON FOLDER\n");
    return 2;
  }
  QImageReader reader(QString::fromLocal8Bit(argv[1]));
  const QDir folder(QString::fromLocal8Bit(argv[2]));
  if (!folder.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "k2_icon_pngs: cannot make %s\n", argv[2]);
    return 1;
  }
  std::set<int> written;
  for (int i = 0; i < reader.imageCount(); ++i) {
    QImage image;
    if (!reader.jumpToImage(i) || !reader.read(&image)) {
      std::fprintf(stderr, "k2_icon_pngs: %s: picture %d: %s\n", argv[1], i, qPrintable(reader.errorString()));
      return 1;
    }
    if (image.width() != image.height() || !written.insert(image.width()).second) continue;
    const QString name = folder.filePath(QStringLiteral("%1.png").arg(image.width()));
    if (!image.save(name, "PNG")) {
      std::fprintf(stderr, "k2_icon_pngs: cannot write %s\n", qPrintable(name));
      return 1;
    }
  }
  if (written.empty()) {
    std::fprintf(stderr, "k2_icon_pngs: %s holds no square picture\n", argv[1]);
    return 1;
  }
  return 0;
}
