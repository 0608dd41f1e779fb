// The main() of the frame benchmarks: the software renderer, and a frame that
// follows its request at once rather than after the platform's default idle
// time, so the times measured are the frames' own work.
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <benchmark/benchmark.h>

int main(int argc, char **argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
