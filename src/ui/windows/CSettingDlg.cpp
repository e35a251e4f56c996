/*
 * Runs the settings dialog: widgets placed in dialog units, whose values ReadControls copies into
 * a SettingsForm and ShowForm copies back. Each handler reads the widgets, lets the form apply its
 * rule, then redisplays, so the form holds the proxy and default rules. The form is loaded from
 * settings_ on construction and written back only by OnSave. A connection test runs on its own
 * thread with the widgets' current values and posts its report to the window thread, where a
 * report window created on first use shows it. BuildReconnectBox runs last and makes the dialog
 * one row taller to fit the reconnect box.
 */
#include "ui/windows/CSettingDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "console/ConnectionTestText.h"
#include "ui/controls/CThemedPictureButton.h"
#include "ui/controls/DialogUnits.h"
#include "ui/controls/Pictures.h"
#include "ui/controls/Translations.h"
#include "ui/controls/UiText.h"
#include "ui/windows/MessageBoxPrompt.h"
#include "util/Utf.h"

namespace ostiva {

namespace {

// Texts of this window; lupdate reads the literal context.
QString Text(const char* source) {
    // The context must match the "CSettingDlg" entries in kTexts, or the lookup finds no
    // translation.
    return QCoreApplication::translate("CSettingDlg", source);
}

// Never read at run time; it only lists each literal with its context for the translation tool.
[[maybe_unused]] const char* const kTexts[] = {
    QT_TRANSLATE_NOOP("CSettingDlg", "Ostiva - Setting"),
    QT_TRANSLATE_NOOP("CSettingDlg", "Login"),
    QT_TRANSLATE_NOOP("CSettingDlg", "Save Password"),
    QT_TRANSLATE_NOOP("CSettingDlg", "Auto Login"),
    QT_TRANSLATE_NOOP("CSettingDlg", "Proxy Server"),
    QT_TRANSLATE_NOOP("CSettingDlg", "Use Proxy Server"),
    QT_TRANSLATE_NOOP("CSettingDlg", "Manual"),
    QT_TRANSLATE_NOOP("CSettingDlg", "Automatic"),
    QT_TRANSLATE_NOOP("CSettingDlg", "Server  : "),
    QT_TRANSLATE_NOOP("CSettingDlg", "Port : "),
    QT_TRANSLATE_NOOP("CSettingDlg", "ID : "),
    QT_TRANSLATE_NOOP("CSettingDlg", "Password : "),
    QT_TRANSLATE_NOOP("CSettingDlg", "Viewer"),
    QT_TRANSLATE_NOOP("CSettingDlg", "Control at the start"),
    QT_TRANSLATE_NOOP("CSettingDlg", "Auto Recording"),
    QT_TRANSLATE_NOOP("CSettingDlg", "Screen Scale :"),
    QT_TRANSLATE_NOOP("CSettingDlg", "Quality/Speed :"),
    QT_TRANSLATE_NOOP("CSettingDlg", "* Viewer settings are applied from the next connection."),
    QT_TRANSLATE_NOOP("CSettingDlg", "Default"),
    QT_TRANSLATE_NOOP("CSettingDlg", "Save"),
    QT_TRANSLATE_NOOP("CSettingDlg", "Cancel"),
    // ---- connection test ----
    QT_TRANSLATE_NOOP("CSettingDlg", "Test connection"),
    QT_TRANSLATE_NOOP("CSettingDlg", "Connection test"),
    QT_TRANSLATE_NOOP("CSettingDlg", "Session Server"),
    QT_TRANSLATE_NOOP("CSettingDlg", "TLS"),
    QT_TRANSLATE_NOOP("CSettingDlg", "Key pin :"),
};
// Beside "Use Proxy Server", inside the proxy group.
constexpr int kTestButtonX = 120;
// At y 51 and 14 units high, the button spans 51 to 65, around the Use Proxy box's row at 54 to
// 64.
constexpr int kTestButtonY = 51;
constexpr int kTestButtonW = 70;
constexpr int kTestButtonH = 14;

// Template 146, 201 x 288 dialog units, before the banner: three groups one
// under another, the note, then Default at the bottom left and Save and
// Cancel at the bottom right. A fourth group below the viewer's shows the
// session server's TLS keys (read only) and moves the rest down; the note on
// where passwords are kept takes a second line (it names the file) and moves
// the buttons down again.
constexpr int kServerGroupHeight = 34;
// The storage note's second line.
constexpr int kStorageNoteExtra = 9;
// 34 + 9 = 43 units: everything below the viewer group moves down by this much.
constexpr int kBelowNotes = kServerGroupHeight + kStorageNoteExtra;
constexpr int kWidth = 201;
// 288 + 43 = 331 units; BuildReconnectBox later adds 16, for 347.
constexpr int kHeight = 288 + kBelowNotes;

struct Rect {
    int x, y, w, h;
};
// Login group y 4 to 36, proxy group 41 to 155, viewer group 160 to 242, server group 246 to 276.
constexpr Rect kLoginGroup{7, 4, 187, 32};
constexpr Rect kSavePasswordBox{16, 18, 80, 10};
constexpr Rect kAutoLoginBox{104, 18, 80, 10};
constexpr Rect kProxyGroup{7, 41, 187, 114};
constexpr Rect kUseProxyBox{16, 54, 120, 10};
constexpr Rect kManualRadio{28, 68, 64, 10};
constexpr Rect kAutomaticRadio{100, 68, 70, 10};
// Rows at 84, 101, 118 and 135; the last edit ends at 149, inside the proxy group, which ends at
// 155.
constexpr int kProxyRowTop = 84;  // the four edit boxes, 17 units apart
constexpr int kProxyRowStep = 17;
// The label sits 3 units below its row's top, which centres its 8-unit height against the 14-unit
// edit.
constexpr Rect kProxyLabel{16, 3, 48, 8};  // y relative to its row
constexpr Rect kProxyEdit{66, 0, 118, 14};
constexpr Rect kViewerGroup{7, 160, 187, 82};
constexpr Rect kControlAtStartBox{16, 173, 160, 10};
constexpr Rect kAutoRecordingBox{16, 187, 160, 10};
constexpr Rect kScaleLabel{16, 205, 62, 8};
constexpr Rect kScaleCombo{80, 203, 50, 14};
constexpr Rect kPercentLabel{133, 205, 10, 8};
constexpr Rect kQualityLabel{16, 223, 62, 8};
constexpr Rect kQualityCombo{80, 221, 84, 14};
constexpr Rect kServerGroup{7, 246, 187, 30};
constexpr Rect kServerTlsBox{16, 259, 40, 10};
constexpr Rect kServerPinLabel{58, 260, 40, 8};
constexpr Rect kServerPinEdit{100, 257, 84, 14};
// The note starts at 246 + 34 = 280; the storage note starts at 289 and is 18 high, so it ends at
// 307.
constexpr Rect kNote{7, 246 + kServerGroupHeight, 190, 10};
constexpr Rect kPasswordStorageNote{7, 255 + kServerGroupHeight, 190, 9 + kStorageNoteExtra};
// 266 + 43 = 309, just below the storage note; BuildReconnectBox moves the buttons to 325.
constexpr Rect kDefaultRect{7, 266 + kBelowNotes, 50, 14};
constexpr Rect kSaveRect{90, 266 + kBelowNotes, 50, 14};
constexpr Rect kCancelRect{144, 266 + kBelowNotes, 50, 14};

// dy moves only the top edge; it is used for the proxy rows and for the reconnect shift.
QRect Place(const DialogUnits& units, const Rect& r, int dy = 0) {
    return units.Rect(r.x, r.y + dy, r.w, r.h);
}

// Both picture states get the same image, as in the login dialog.
void PrepareButton(CThemedPictureButton* button, int picture) {
    button->SetFlatLook(false);
    const QImage image = Pictures::Button(picture);
    button->SetPictures(image, image);
}

}  // namespace

CSettingDlg::CSettingDlg(QWidget* parent, Settings settings)
    : QDialog(parent), settings_(std::move(settings)) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(Text("Ostiva - Setting"));
    setWindowIcon(Pictures::Icon(Pictures::ApplicationIcon));
    // The widgets must exist before the banner attaches and before ShowForm fills them.
    BuildControls();

    banner_.AttachToDialog(this);
    banner_.SetBannerIcon(Pictures::IconPixmap(Pictures::SettingIcon, 32));
    banner_.SetTitle(UiText(StringId::SettingBannerTitle));
    banner_.SetSubtitle(UiText(StringId::SettingBannerSubtitle));

    // Load fills the form from the settings file; ShowForm then copies every value into the
    // widgets.
    form_.Load(settings_);
    ShowForm();
}

CSettingDlg::~CSettingDlg() {
    // Stops and joins the test thread before the widgets and check_ it uses are destroyed.
    StopConnectionTest();
}

// A modal dialog on the stack; its exec result is dropped, so Save or Cancel alone decides what is
// written.
void CSettingDlg::OnSetting(QWidget* parent, Settings settings) {
    CSettingDlg dialog(parent, std::move(settings));
    dialog.exec();
}

void CSettingDlg::BuildControls() {
    const DialogUnits units(
        DialogUnits::TemplateFont(DialogTemplate::Setting, Translations::Current()));
    setFont(units.Font());
    setFixedSize(units.Size(kWidth, kHeight));

    auto group = [&](const char* title, const Rect& r) {
        auto* box = new QGroupBox(Text(title), this);
        box->setGeometry(Place(units, r));
        return box;
    };
    auto check = [&](const char* text, const char* name, const Rect& r) {
        auto* box = new QCheckBox(Text(text), this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(Place(units, r));
        return box;
    };
    // dy lets the proxy rows reuse one label rectangle at different heights.
    auto label = [&](const char* text, const Rect& r, int dy = 0) {
        auto* l = new QLabel(Text(text), this);
        l->setGeometry(Place(units, r, dy));
        return l;
    };

    group("Login", kLoginGroup);
    savePassword_ = check("Save Password", kSavePassword, kSavePasswordBox);
    autoLogin_ = check("Auto Login", kAutoLogin, kAutoLoginBox);

    group("Proxy Server", kProxyGroup);
    useProxy_ = check("Use Proxy Server", kUseProxy, kUseProxyBox);
    // The three states are set by hand (SetProxyMode): Qt's automatic
    // exclusivity would refuse to clear both radios.
    auto radio = [&](const char* text, const char* name, const Rect& r) {
        auto* button = new QRadioButton(Text(text), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoExclusive(false);
        button->setGeometry(Place(units, r));
        return button;
    };
    manual_ = radio("Manual", kManual, kManualRadio);
    automatic_ = radio("Automatic", kAutomatic, kAutomaticRadio);

    // Parallel arrays: row i gets its label, its objectName and y = 84 + 17 × i, so the Password
    // row is at 84 + 51 = 135.
    const char* const rowLabels[] = {"Server  : ", "Port : ", "ID : ", "Password : "};
    const char* const rowNames[] = {kProxyAddress, kProxyPort, kProxyId, kProxyPassword};
    QLineEdit* edits[4] = {};
    for (int row = 0; row < 4; ++row) {
        const int top = kProxyRowTop + row * kProxyRowStep;
        QLabel* rowLabel = label(rowLabels[row], kProxyLabel, top);
        rowLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edits[row] = new QLineEdit(this);
        edits[row]->setObjectName(QString::fromLatin1(rowNames[row]));
        edits[row]->setGeometry(Place(units, kProxyEdit, top));
        rowLabel->setBuddy(edits[row]);
    }
    // The pointers follow row order: 0 address, 1 port, 2 ID, 3 password.
    proxyAddress_ = edits[0];
    proxyPort_ = edits[1];
    proxyId_ = edits[2];
    proxyPassword_ = edits[3];
    proxyPassword_->setEchoMode(QLineEdit::Password);

    group("Viewer", kViewerGroup);
    controlAtStart_ = check("Control at the start", kControlAtStart, kControlAtStartBox);
    autoRecording_ = check("Auto Recording", kAutoRecording, kAutoRecordingBox);
    label("Screen Scale :", kScaleLabel);
    scale_ = new QComboBox(this);
    scale_->setObjectName(QString::fromLatin1(kScale));
    scale_->setGeometry(Place(units, kScaleCombo));
    // Items are added in table order, so a combo index equals a table index; scaleItem and
    // qualityItem rely on this.
    for (const SettingsForm::ScaleEntry& entry : SettingsForm::kScaleTable)
        scale_->addItem(QString::fromStdU16String(entry.text));
    // The "%" sign is not translated.
    auto* percent = new QLabel(QStringLiteral("%"), this);
    percent->setGeometry(Place(units, kPercentLabel));
    label("Quality/Speed :", kQualityLabel);
    quality_ = new QComboBox(this);
    quality_->setObjectName(QString::fromLatin1(kQuality));
    quality_->setGeometry(Place(units, kQualityCombo));
    for (const SettingsForm::QualityEntry& entry : SettingsForm::kQualityTable)
        quality_->addItem(QString::fromStdU16String(entry.text));

    group("Session Server", kServerGroup);
    serverTls_ = check("TLS", kServerTls, kServerTlsBox);
    // Shown, not edited: "server" is written by hand in info.dat.
    serverTls_->setEnabled(false);
    // Read-only like the TLS box; ReadControls never copies these two back into the form.
    QLabel* pinLabel = label("Key pin :", kServerPinLabel);
    pinLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    serverTlsPin_ = new QLineEdit(this);
    serverTlsPin_->setObjectName(QString::fromLatin1(kServerTlsPin));
    serverTlsPin_->setGeometry(Place(units, kServerPinEdit));
    serverTlsPin_->setReadOnly(true);
    pinLabel->setBuddy(serverTlsPin_);

    label("* Viewer settings are applied from the next connection.", kNote);
    // Where "Save Password" and the proxy password keep it (the keyring is
    // asked once, as the window opens).
    auto* storage =
        new QLabel(settings_.PasswordsInKeyring()
                       ? UiText(StringId::PasswordsInKeyring)
                       : UiText(StringId::PasswordsInFile,
                                QString::fromStdU16String(FromUtf8(settings_.profile().path()))),
                   this);
    storage->setObjectName(QString::fromLatin1(kPasswordStorage));
    storage->setGeometry(Place(units, kPasswordStorageNote));
    storage->setWordWrap(true);
    storage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The tooltip repeats the text, since a long file path may not fit the two-line box.
    storage->setToolTip(storage->text());

    auto button = [&](const char* text, const char* name, const Rect& r, int picture) {
        auto* b = new CThemedPictureButton(Text(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(Place(units, r));
        // None of the three buttons becomes the default, so Enter in an edit neither saves nor
        // resets the form.
        b->setAutoDefault(false);
        PrepareButton(b, picture);
        return b;
    };
    defaultButton_ = button("Default", kDefaultButton, kDefaultRect, Pictures::Sheet);
    saveButton_ = button("Save", kSaveButton, kSaveRect, Pictures::CheckMark);
    cancelButton_ = button("Cancel", kCancelButton, kCancelRect, Pictures::Cross);

    // clicked fires only on user action, not on setChecked, so ShowProxy's redisplay never
    // re-enters these handlers.
    connect(useProxy_, &QCheckBox::clicked, this, &CSettingDlg::OnUseProxy);
    connect(manual_, &QRadioButton::clicked, this, &CSettingDlg::OnManual);
    connect(automatic_, &QRadioButton::clicked, this, &CSettingDlg::OnAutomatic);
    connect(defaultButton_, &QPushButton::clicked, this, &CSettingDlg::OnDefault);
    connect(saveButton_, &QPushButton::clicked, this, &CSettingDlg::OnSave);
    // Cancel only closes; nothing is written.
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    // ---- connection test ----
    testButton_ = new QPushButton(Text("Test connection"), this);
    testButton_->setObjectName(QString::fromLatin1(kTestConnectionButton));
    testButton_->setGeometry(
        Place(units, Rect{kTestButtonX, kTestButtonY, kTestButtonW, kTestButtonH}));
    testButton_->setAutoDefault(false);
    // The button's handler runs the test with the widgets' values, saved or not.
    connect(testButton_, &QPushButton::clicked, this, &CSettingDlg::OnTestConnection);

    // Must run after the three bottom buttons exist, because it moves them.
    BuildReconnectBox();
}

void CSettingDlg::StopConnectionTest() {
    // Cancelling first makes Run return soon, so the join does not wait out a slow test.
    check_.Cancel();
    if (checkThread_.joinable()) checkThread_.join();
}

void CSettingDlg::ShowConnectionReport(const QString& text) {
    // Created on first use and parented to the dialog, so it is destroyed with it; later calls
    // only replace the text and raise it.
    if (!reportWindow_) {
        reportWindow_ = new QDialog(this);
        reportWindow_->setWindowTitle(Text("Connection test"));
        report_ = new QPlainTextEdit(reportWindow_);
        report_->setObjectName(QString::fromLatin1(kConnectionReport));
        report_->setReadOnly(true);
        auto* layout = new QVBoxLayout(reportWindow_);
        layout->addWidget(report_);
        reportWindow_->resize(560, 300);
    }
    report_->setPlainText(text);
    // Shown without blocking, so the settings dialog stays usable while the report is open.
    reportWindow_->show();
    reportWindow_->raise();
}

void CSettingDlg::OnTestConnection() {
    // One test at a time; the previous one has ended (the button was off).
    if (checkThread_.joinable()) checkThread_.join();
    // Reads the widgets first, so the test uses unsaved edits.
    ReadControls();
    ConnectionCheckInput input = ConnectionTestInput(form_, settings_);
    testButton_->setEnabled(false);
    ShowConnectionReport(UiText(StringId::ConnectionTestRunning));
    QPointer<CSettingDlg> self(this);
    // input is copied into the thread and again into the posted call, which needs it to word the
    // report.
    checkThread_ = std::thread([this, self, input] {
        ConnectionCheckReport report = check_.Run(input);
        // Back on the window's thread; the window waits for this thread
        // before it goes away, so `this` is alive when the call is queued.
        QMetaObject::invokeMethod(
            this,
            [self, report, input] {
                // self becomes null once the window is gone, so a report that arrives late is
                // dropped.
                if (!self) return;
                // Adapts UiText to the TextLookup that ConnectionTestLines expects: the argument
                // becomes a QString and the result goes back to a UTF-16 string.
                TextLookup translated = [](StringId id, std::u16string_view argument) {
                    return UiText(id, QString::fromStdU16String(std::u16string(argument)))
                        .toStdU16String();
                };
                QStringList lines;
                for (const auto& line : ConnectionTestLines(report, input, translated))
                    lines << QString::fromStdU16String(line);
                // The report replaces the "running" text; re-enabling the button allows another
                // test.
                self->ShowConnectionReport(lines.join(QLatin1Char('\n')));
                self->testButton_->setEnabled(true);
            },
            Qt::QueuedConnection);
    });
}

// ---- reconnection ----

void CSettingDlg::BuildReconnectBox() {
    // The buttons move down one row and the box takes their place.
    constexpr int kRowHeight = 16;
    // Same template font and language as BuildControls, so the units agree.
    const DialogUnits units(
        DialogUnits::TemplateFont(DialogTemplate::Setting, Translations::Current()));
    // 331 + 16 = 347 units.
    setFixedSize(units.Size(kWidth, kHeight + kRowHeight));
    // Buttons move from y 309 to 325; the reconnect box then takes y 309, where they were.
    defaultButton_->setGeometry(Place(units, kDefaultRect, kRowHeight));
    saveButton_->setGeometry(Place(units, kSaveRect, kRowHeight));
    cancelButton_->setGeometry(Place(units, kCancelRect, kRowHeight));
    reconnect_ = new QCheckBox(UiText(StringId::ReconnectAutomatically), this);
    reconnect_->setObjectName(QString::fromLatin1(kReconnect));
    reconnect_->setGeometry(Place(units, Rect{16, kDefaultRect.y, 170, 10}));
}

// Copies every editable widget into the form.
void CSettingDlg::ReadControls() {
    form_.savePassword = savePassword_->isChecked();
    form_.autoLogin = autoLogin_->isChecked();
    form_.proxy.useProxy = useProxy_->isChecked();
    form_.proxy.manual = manual_->isChecked();
    form_.proxy.automatic = automatic_->isChecked();
    form_.proxyAddress = proxyAddress_->text().toStdU16String();
    form_.proxyPort = proxyPort_->text().toStdU16String();
    form_.proxyId = proxyId_->text().toStdU16String();
    form_.proxyPassword = proxyPassword_->text().toStdU16String();
    form_.controlAtStart = controlAtStart_->isChecked();
    form_.autoRecording = autoRecording_->isChecked();
    form_.reconnect = reconnect_->isChecked();
    const int scale = scale_->currentIndex();
    // currentIndex is -1 when nothing is selected, and that becomes nullopt.
    form_.scaleItem = scale >= 0 ? std::optional<int>(scale) : std::nullopt;
    const int quality = quality_->currentIndex();
    form_.qualityItem = quality >= 0 ? std::optional<int>(quality) : std::nullopt;
}

void CSettingDlg::ShowForm() {
    savePassword_->setChecked(form_.savePassword);
    autoLogin_->setChecked(form_.autoLogin);
    proxyAddress_->setText(QString::fromStdU16String(form_.proxyAddress));
    proxyPort_->setText(QString::fromStdU16String(form_.proxyPort));
    proxyId_->setText(QString::fromStdU16String(form_.proxyId));
    proxyPassword_->setText(QString::fromStdU16String(form_.proxyPassword));
    ShowProxy();
    controlAtStart_->setChecked(form_.controlAtStart);
    autoRecording_->setChecked(form_.autoRecording);
    reconnect_->setChecked(form_.reconnect);
    // nullopt gives index -1, which leaves the combo blank.
    scale_->setCurrentIndex(form_.scaleItem.value_or(-1));
    quality_->setCurrentIndex(form_.qualityItem.value_or(-1));
    serverTls_->setChecked(form_.serverTls);
    serverTlsPin_->setText(QString::fromStdU16String(form_.serverTlsPin));
    // Puts the cursor at the start, so a long pin shows its first characters.
    serverTlsPin_->setCursorPosition(0);
}

// Which controls are enabled comes from the form's flags, not from the check state here.
void CSettingDlg::ShowProxy() {
    const SettingsForm::ProxyControls& proxy = form_.proxy;
    useProxy_->setChecked(proxy.useProxy);
    manual_->setChecked(proxy.manual);
    automatic_->setChecked(proxy.automatic);
    manual_->setEnabled(proxy.radiosEnabled);
    automatic_->setEnabled(proxy.radiosEnabled);
    for (QLineEdit* edit : {proxyAddress_, proxyPort_, proxyId_, proxyPassword_})
        edit->setEnabled(proxy.editsEnabled);
}

void CSettingDlg::SetProxyMode(int mode) {
    // Reads first, so the form holds what was typed before it changes the proxy state and
    // ShowProxy redraws it.
    ReadControls();
    form_.SetProxyMode(mode);
    ShowProxy();
}

void CSettingDlg::OnUseProxy() {
    ReadControls();
    // Passes the new check state; the form decides the radios and the edits.
    form_.OnUseProxy(useProxy_->isChecked());
    ShowProxy();
}

void CSettingDlg::OnManual() {
    ReadControls();
    form_.OnManual(manual_->isChecked());
    ShowProxy();
}

void CSettingDlg::OnAutomatic() {
    ReadControls();
    form_.OnAutomatic(automatic_->isChecked());
    ShowProxy();
}

void CSettingDlg::OnDefault() {
    ReadControls();
    // Resets only the form; the file is written only if Save follows.
    form_.Default();
    ShowForm();
}

void CSettingDlg::OnSave() {
    ReadControls();
    // Writes the form into settings_, which writes the file.
    form_.Save(settings_);
    // The keyring would not take the proxy password: the file keeps it.
    if (settings_.TakeSecretProblem() == SecretStatus::Refused) {
        MessageBoxPrompt(this).ShowMessage(
            PromptMessage{StringId::KeyringRefused, FromUtf8(settings_.profile().path())});
    }
    accept();
}

}  // namespace ostiva
