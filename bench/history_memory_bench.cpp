// Memory of the history window: the console with its history page open, the
// console and the web engine's processes together (PSS, so shared pages are
// counted once), against a bare QDialog holding a QWebEngineView that shows
// the same page (target: at most 1.2 times); then the console again once the
// history window is closed (the renderer gone), beside its idle figure before
// the window was first opened.
//
// The page comes from the bundled server on 127.0.0.1:39290 (HTTP) and
// 39291; each subject runs in a fresh process of its own, three times in
// turns, and the medians are printed.
//
// Run it offscreen (as root with QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox):
//   QT_QPA_PLATFORM=offscreen bin/history_memory_bench

#if __has_include(<QApplication>)

#include <dirent.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "settings/Profile.h"
#include "ui/controls/CExplorer.h"
#include "ui/windows/CHelperDlg.h"
#include "ui/windows/ConsoleWindows.h"
#include "ui/windows/ReportDlg.h"

namespace {

using namespace ostiva;

constexpr int kHttpPort = 39290;
constexpr int kSessionPort = 39291;
constexpr int kRuns = 3;

class NoCommands : public CodeCommands {
  public:
    void RequestNewCode() override {}
    void DeleteCode(int32_t) override {}
    void SaveReport(const AccessCode&) override {}
};

class NoLauncher : public ViewerLauncher {
  public:
    bool LaunchViewer(int32_t, std::u16string*) override { return true; }
};

class NoPrompt : public Prompt {
  public:
    void ShowMessage(const PromptMessage&) override {}
    bool AskYesNo(const PromptMessage&) override { return false; }
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

long ParentOf(long pid) {
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    long parent = -1;
    rest >> state >> parent;
    return parent;
}

// This process and every process below it.
std::vector<long> ProcessTree() {
    std::vector<std::pair<long, long>> all;  // pid, parent
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (end && *end == '\0' && pid > 0) all.emplace_back(pid, ParentOf(pid));
        }
        ::closedir(proc);
    }
    std::vector<long> tree{static_cast<long>(::getpid())};
    for (size_t i = 0; i < tree.size(); ++i) {
        for (const auto& [pid, parent] : all)
            if (parent == tree[i]) tree.push_back(pid);
    }
    return tree;
}

struct Memory {
    long pssKb = 0;
    // The web engine's processes below this one (zygote, renderers,
    // utilities): a renderer is forked from the zygote without an exec, so
    // its command line does not tell it apart; the count does.
    int helpers = 0;
};

Memory MeasureTree() {
    Memory memory;
    for (long pid : ProcessTree()) {
        const std::string base = "/proc/" + std::to_string(pid);
        std::istringstream rollup(ReadText(base + "/smaps_rollup"));
        std::string line;
        while (std::getline(rollup, line)) {
            if (line.rfind("Pss:", 0) == 0) memory.pssKb += std::stol(line.substr(4));
        }
        if (pid != ::getpid()) ++memory.helpers;
    }
    return memory;
}

void Settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool WaitForLoad(QWebEngineView* view) {
    QEventLoop wait;
    bool ok = false;
    QObject::connect(view, &QWebEngineView::loadFinished, &wait, [&](bool done) {
        ok = done;
        wait.quit();
    });
    QTimer::singleShot(30000, &wait, &QEventLoop::quit);
    wait.exec();
    return ok;
}

void Print(const char* what, const Memory& memory) {
    std::printf("%s %ld %d\n", what, memory.pssKb, memory.helpers);
    std::fflush(stdout);
}

// The console's main window, idle, then with its history window open, then
// closed again.
int RunConsole() {
    QTemporaryDir program, work;
    NoCommands commands;
    NoLauncher launcher;
    NoPrompt prompt;
    const std::string info = work.path().toStdString() + "/info.dat";
    ConsoleWindows windows{Settings(Profile(info))};
    CHelperDlg::Environment environment{commands, launcher, Settings(Profile(info)),
                                        program.path().toStdU16String()};
    environment.prompt = &prompt;
    environment.services = &windows;
    CHelperDlg window(std::move(environment));
    ConsoleAccount account;
    account.helperId = u"alice";
    window.Open(account);
    window.show();
    Settle(1500);
    Print("idle", MeasureTree());

    auto* history = qobject_cast<ReportDlg*>(window.HistoryWindow());
    if (!history) return 1;
    windows.ShowHistory(history);
    if (!WaitForLoad(history->Explorer()->View())) return 1;
    Settle(2000);
    Print("open", MeasureTree());

    history->close();
    Settle(3000);
    Print("closed", MeasureTree());
    return 0;
}

// The reference: a bare dialog with a web view of the same size and page.
int RunBare(const QString& address) {
    QDialog dialog;
    const QSize size = ReportDlg(QStringLiteral("alice")).size();
    dialog.resize(size);
    auto* view = new QWebEngineView(&dialog);
    view->setGeometry(dialog.rect());
    view->load(QUrl(address));
    dialog.show();
    if (!WaitForLoad(view)) return 1;
    Settle(2000);
    Print("open", MeasureTree());
    return 0;
}

long Median(std::vector<long> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Runs one subject; its "NAME PSS RENDERERS" lines.
std::map<std::string, Memory> RunSubject(const QString& self, const QString& subject) {
    QProcess child;
    child.start(self, {QStringLiteral("--subject"), subject});
    std::map<std::string, Memory> lines;
    if (!child.waitForFinished(120000) || child.exitCode() != 0) {
        std::fprintf(stderr, "%s run failed: %s\n", qPrintable(subject),
                     child.readAllStandardError().constData());
        return lines;
    }
    std::istringstream out(child.readAllStandardOutput().toStdString());
    std::string name;
    Memory memory;
    while (out >> name >> memory.pssKb >> memory.helpers) lines[name] = memory;
    return lines;
}

int RunAll(const QString& self) {
    const QString server = QStringLiteral(OSTIVA_BINARY_DIR_FOR_BENCH "/bin/ostiva-server");
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("bench.db"));
    QProcess add;
    add.start(server, {QStringLiteral("account"), QStringLiteral("add"), QStringLiteral("--db"), db,
                       QStringLiteral("--id"), QStringLiteral("alice"),
                       QStringLiteral("--password-file"), QStringLiteral("-")});
    add.write("bench-password\n");
    add.closeWriteChannel();
    if (!add.waitForFinished(10000) || add.exitCode() != 0) return 1;
    QProcess peer;
    peer.start(server, {QStringLiteral("--port"), QString::number(kSessionPort),
                        QStringLiteral("--http-port"), QString::number(kHttpPort),
                        QStringLiteral("--db"), db});
    if (!peer.waitForStarted()) return 1;
    Settle(500);
    qputenv("OSTIVA_WEB_HOST", QByteArray("127.0.0.1:") + QByteArray::number(kHttpPort));
    const QString address =
        QStringLiteral("http://127.0.0.1:%1/admin/pages/helper/index.php?hid=alice").arg(kHttpPort);
    qputenv("OSTIVA_BENCH_ADDRESS", address.toUtf8());

    std::vector<long> idle, open, closed, bare;
    int idleHelpers = 0, openHelpers = 0, closedHelpers = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto console = RunSubject(self, QStringLiteral("console"));
        auto reference = RunSubject(self, QStringLiteral("bare"));
        if (!console.count("open") || !reference.count("open")) continue;
        idle.push_back(console["idle"].pssKb);
        open.push_back(console["open"].pssKb);
        closed.push_back(console["closed"].pssKb);
        bare.push_back(reference["open"].pssKb);
        idleHelpers = console["idle"].helpers;
        openHelpers = console["open"].helpers;
        closedHelpers = console["closed"].helpers;
    }
    peer.terminate();
    peer.waitForFinished(5000);
    if (open.empty()) return 1;
    const double mb = 1024.0;
    std::printf(
        "history window open, console + web engine PSS = %.1f MB (%d web engine "
        "processes), bare QDialog + QWebEngineView = %.1f MB, ratio %.3f "
        "(target <= 1.2)\n",
        Median(open) / mb, openHelpers, Median(bare) / mb,
        double(Median(open)) / double(Median(bare)));
    std::printf(
        "history window closed again: PSS = %.1f MB (%d web engine processes); "
        "idle before it was first opened: %.1f MB (%d)\n",
        Median(closed) / mb, closedHelpers, Median(idle) / mb, idleHelpers);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CExplorer::PrepareApplication();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int subject = args.indexOf(QStringLiteral("--subject"));
    if (subject > 0 && subject + 1 < args.size()) {
        if (args[subject + 1] == QStringLiteral("console")) return RunConsole();
        return RunBare(qEnvironmentVariable("OSTIVA_BENCH_ADDRESS"));
    }
    return RunAll(app.applicationFilePath());
}

#else

#include <cstdio>

int main() {
    std::puts("history_memory_bench: built without the Qt windows; nothing to measure");
    return 0;
}

#endif
