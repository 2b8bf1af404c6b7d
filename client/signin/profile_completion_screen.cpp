/*
 * Collects a first name, a last name and a messenger id, and saves them to the user's profile. The
 * save button and Return in the text fields both start saveProfile(), which checks the form, marks
 * the screen busy, sends the values through ProfileApi and then has AuthController refresh the
 * profile. Empty fields are reported under the field itself, failed requests in a snack. The
 * messenger choice lives in m_contactType, which the chooser and the id's caption follow. The
 * screen can be destroyed while a request runs, so saveProfile() checks that it still exists after
 * waiting.
 */
#include "profile_completion_screen.h"

#include "client/core/api_error.h"
#include "client/core/auth_controller.h"
#include "messenger_chooser.h"
#include "client/core/profile_api.h"
#include "client/core/start_detached.h"

#include "client/ui/app_logo.h"
#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"
#include "client/ui/field_label.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/panel_button.h"
#include "client/ui/shown_text.h"
#include "client/ui/sign_in_step_card.h"
#include "client/ui/snackbar.h"
#include "client/ui/window_layers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

namespace tarovel {

namespace {

Q_LOGGING_CATEGORY(lcProfileCompletion, "tarovel.signin")

namespace st = tokens::profileCompletion;
namespace signIn = tokens::signInPage;

constexpr std::chrono::milliseconds kErrorSnackTime{4000};

const QString kFirstNameMissing = QStringLiteral("نام را وارد کنید");
const QString kLastNameMissing = QStringLiteral("نام خانوادگی را وارد کنید");
const QString kContactIdMissing = QStringLiteral("آیدی را وارد کنید");
const QString kSaveFailed = QStringLiteral("خطا در ذخیره پروفایل.");

QLineEdit *makeField(const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setFont(KitLabel::kitFont(st::field));
    return field;
}

KitLabel *makeError(const QString &name, QWidget *parent)
{
    auto *error = makeKitLabel(QString(), tokens::detailLine, parent, &AppPalette::danger);
    error->setObjectName(name);
    // The gap is the label's own margin, not layout spacing, so a hidden message takes no room at
    // all.
    error->setContentsMargins(0, st::errorGap, 0, 0);
    error->hide();
    return error;
}

// Caption, field and its message, stacked.
QVBoxLayout *fieldColumn(QWidget *label, QLineEdit *field, QWidget *error)
{
    // Created without a parent: the layout it is added to takes ownership.
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(label);
    column->addWidget(field);
    column->addWidget(error);
    // Side by side, a column without a message keeps its field at the top.
    column->addStretch(1);
    return column;
}

// The widget as wide as its maximum allows, centred in the rest.
QHBoxLayout *centred(QWidget *widget)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The widget has all the stretch and takes the width first; only what its maximum leaves over
    // goes to the sides. With a maximum of 400 in a width of 600, each side gets 100.
    row->addStretch(0);
    row->addWidget(widget, 1);
    row->addStretch(0);
    return row;
}

// Shows the message under its field, or hides it (empty); the field's border follows.
void showFieldError(QLineEdit *field, KitLabel *error, const QString &message)
{
    const bool shown = !message.isEmpty();
    error->setText(message);
    error->setVisible(shown);
    // Style sheet rules that depend on a property are not applied again when it changes, hence the
    // unpolish and polish. They run only when the state flips; a field that never had the property
    // reads as false, so clearing it costs nothing.
    if (field->property("error").toBool() != shown) {
        field->setProperty("error", shown);
        field->style()->unpolish(field);
        field->style()->polish(field);
    }
}

// Returns true when the field is filled, and clears an old message in that case. Text of spaces
// alone counts as missing, matching the trimmed text that saveProfile() sends.
bool checkField(QLineEdit *field, KitLabel *error, const QString &message)
{
    const bool missing = field->text().trimmed().isEmpty();
    showFieldError(field, error, missing ? message : QString());
    return !missing;
}

} // namespace

// The controller is kept by reference and must outlive the screen. The ProfileApi is shared so
// that a running save can keep it alive on its own.
ProfileCompletionScreen::ProfileCompletionScreen(AuthController &auth, ApiClient &api, QWidget *parent)
    : QWidget(parent)
    , m_auth(auth)
    , m_profileApi(std::make_shared<ProfileApi>(api))
{
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width and is at least as tall as its content needs, so a low
    // window scrolls vertically instead of squeezing the form.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a Tab stop: every field and button is one, and the page follows them.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Viewport and page stay unfilled so that the background from paintEvent() shows through.
    m_scroll->viewport()->setAutoFillBackground(false);

    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *pageRows = new QVBoxLayout(page);
    // The top strip belongs to the title bar.
    pageRows->setContentsMargins(st::padH, WindowLayers::kTitleBarHeight + st::padV, st::padH, st::padV);
    pageRows->setSpacing(0);

    // Header and card share the width limit but are children of the page
    // itself: the card's shadow lies beside it and needs the page's room.
    auto *header = new QWidget(page);
    header->setMaximumWidth(signIn::maxWidth);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(signIn::headerGap);
    headerRow->addWidget(new AppLogo(signIn::logoSize, header));
    headerRow->addWidget(makeKitLabel(QStringLiteral("تارول"), signIn::productName, header), 0, Qt::AlignVCenter);
    headerRow->addStretch(1);

    auto *card = new SignInStepCard(QStringLiteral("فقط یک قدم مانده"), QStringLiteral("تکمیل پروفایل"),
                                    QStringLiteral("برای تکمیل ثبت\u200cنام اطلاعات زیر را وارد کنید"), 2, page);
    card->setObjectName(QStringLiteral("profileCard"));
    card->setMaximumWidth(signIn::maxWidth);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *form = new QWidget;
    buildForm(form);
    card->setChild(form);

    // Equal stretches above and below centre the content in a tall window and shrink to nothing in
    // a low one.
    pageRows->addStretch(1);
    pageRows->addLayout(centred(header));
    pageRows->addSpacing(st::headerToCard);
    pageRows->addLayout(centred(card));
    pageRows->addStretch(1);

    m_scroll->setWidget(page);
    // setWidget() turns the fill on; the screen paints the background itself.
    page->setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
}

ProfileCompletionScreen::~ProfileCompletionScreen() = default;

// Widgets are created in the order Tab should visit them, since Qt's default focus order follows
// creation: names, messenger options, id, save, sign out. Moving a block here also moves it in
// that order.
void ProfileCompletionScreen::buildForm(QWidget *form)
{
    auto *rows = new QVBoxLayout(form);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    m_firstName = makeField(QStringLiteral("firstNameField"), form);
    m_lastName = makeField(QStringLiteral("lastNameField"), form);
    m_firstNameError = makeError(QStringLiteral("firstNameError"), form);
    m_lastNameError = makeError(QStringLiteral("lastNameError"), form);
    auto *names = new QHBoxLayout;
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(st::columnGap);
    // Equal stretch gives both name columns the same share of the width.
    names->addLayout(fieldColumn(new FieldLabel(QStringLiteral("نام"), form), m_firstName, m_firstNameError), 1);
    names->addLayout(
        fieldColumn(new FieldLabel(QStringLiteral("نام خانوادگی"), form), m_lastName, m_lastNameError), 1);
    rows->addLayout(names);

    rows->addSpacing(st::rowGap);
    rows->addWidget(new FieldLabel(QStringLiteral("پیام\u200cرسان"), form));
    // The chooser does not select on its own; a tap becomes visible only because chooseMessenger()
    // calls setSelected() on it.
    m_chooser = new MessengerChooser(MessengerChooser::messengerOptions(), m_contactType,
                                     [this](const QString &value) { chooseMessenger(value); }, form);
    m_chooser->setObjectName(QStringLiteral("messengerChooser"));
    rows->addWidget(m_chooser);

    rows->addSpacing(st::rowGap);
    m_contactLabel = new FieldLabel(QString(), form);
    m_contactLabel->setObjectName(QStringLiteral("contactLabel"));
    m_contactId = makeField(QStringLiteral("contactIdField"), form);
    m_contactId->setPlaceholderText(QStringLiteral("@username"));
    // Ids are Latin: typed and shown left to right from the left edge.
    m_contactId->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute keeps Qt from mirroring AlignLeft to the right edge in a right-to-left layout.
    m_contactId->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_contactIdError = makeError(QStringLiteral("contactIdError"), form);
    rows->addLayout(fieldColumn(m_contactLabel, m_contactId, m_contactIdError));
    // The caption was created empty and gets its text here, from the initial messenger.
    updateContactLabel();

    rows->addSpacing(st::saveGap);
    m_saveButton = new PanelButton(QStringLiteral("ذخیره و ادامه"), PanelButtonVariant::primary,
                                   PanelButtonSize::md, form);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    // "After the label" points the way the text reads.
    m_saveButton->setIcon(form->isRightToLeft() ? Icon::arrowBack : Icon::arrowForward);
    m_saveButton->setIconAfter(true);
    m_saveButton->setExpand(true);
    // The action is a plain function and cannot await the coroutine, so the task is started
    // detached. Pressing again during a save is harmless to it: saveProfile() returns at once
    // while m_busy is set.
    m_saveButton->setAction([this] { startDetached(saveProfile(), lcProfileCompletion, "saving the profile"); });
    rows->addWidget(m_saveButton);

    rows->addSpacing(st::signOutGap);
    // The action below captures the controller's address rather than the screen, so signing out
    // does not depend on the screen still existing.
    m_signOutButton = new PanelButton(QStringLiteral("خروج"), PanelButtonVariant::quiet, PanelButtonSize::sm, form);
    m_signOutButton->setObjectName(QStringLiteral("signOutButton"));
    // Stays available while a save runs; that save's result is then dropped.
    m_signOutButton->setAction(
        [auth = &m_auth] { startDetached(auth->signOut(), lcProfileCompletion, "signing out from the profile form"); });
    rows->addWidget(m_signOutButton, 0, Qt::AlignHCenter);

    for (QLineEdit *field : {m_firstName, m_lastName, m_contactId})
        connect(field, &QLineEdit::returnPressed, this,
                [this] { startDetached(saveProfile(), lcProfileCompletion, "saving the profile"); });
    // The message answered the last save; the next save checks again.
    for (auto [field, error] : {std::pair{m_firstName, m_firstNameError}, std::pair{m_lastName, m_lastNameError},
                                std::pair{m_contactId, m_contactIdError}})
        connect(field, &QLineEdit::textEdited, error,
                [field, error] { showFieldError(field, error, QString()); });
}

// Only the first show moves the focus. Later ones, such as after the window was hidden, leave it
// where the user had it.
void ProfileCompletionScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Typing goes into the form without a click first.
    if (!m_shownOnce)
        m_firstName->setFocus(Qt::OtherFocusReason);
    m_shownOnce = true;
}

// The stored value is what saveProfile() sends, while the chooser and caption are what the user
// sees, so all three change together here. An id already typed is kept when the messenger changes.
void ProfileCompletionScreen::chooseMessenger(const QString &value)
{
    m_contactType = value;
    m_chooser->setSelected(value);
    updateContactLabel();
}

void ProfileCompletionScreen::updateContactLabel()
{
    // Any value other than telegram gets the Bale caption, which fits the two options offered; a
    // third option would need its own case.
    m_contactLabel->setText(m_contactType == telegram ? QStringLiteral("آیدی تلگرام") : QStringLiteral("آیدی بله"));
}

bool ProfileCompletionScreen::checkForm()
{
    // Every field is checked, so all the messages show at once.
    const bool first = checkField(m_firstName, m_firstNameError, kFirstNameMissing);
    const bool last = checkField(m_lastName, m_lastNameError, kLastNameMissing);
    const bool id = checkField(m_contactId, m_contactIdError, kContactIdMissing);
    // The results are combined only now because chaining the calls with && would stop at the first
    // empty field. With the first name and the id empty, both messages show and the result is
    // false.
    return first && last && id;
}

// m_busy is what blocks a second save; the loading state only shows it on the button. The fields
// are not disabled and can be edited meanwhile.
void ProfileCompletionScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_saveButton->setLoading(busy);
}

void ProfileCompletionScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppPalette::current().background);
}

// For failures of the request itself, which belong to no single field; the snack stays for four
// seconds.
void ProfileCompletionScreen::showError(const QString &message)
{
    showSnack(this, shownLine(message), kErrorSnackTime, AppPalette::current().danger);
}

QCoro::Task<> ProfileCompletionScreen::saveProfile()
{
    // Busy is tested first, so Return during a save does not check the fields or change their
    // messages.
    if (m_busy || !checkForm())
        co_return;
    // Nothing is awaited between the test above and this line, so two quick presses cannot both
    // get through.
    setBusy(true);
    // Turns null when the screen is destroyed. After a wait, members may be used only once this
    // has been checked.
    QPointer self(this);
    // Held by this step, not the screen: signing out may remove the screen mid-request.
    const std::shared_ptr<ProfileApi> api = m_profileApi;
    AuthController *auth = &m_auth;
    try {
        // The texts are read when the call is made, before the coroutine waits, so edits during
        // the request do not change what is sent.
        co_await api->updateProfile(m_firstName->text().trimmed(), m_lastName->text().trimmed(), m_contactType,
                                    m_contactId->text().trimmed());
        // The screen is gone, so the result is dropped and no refresh is started.
        if (!self)
            co_return;
        // Runs only after a successful update, since a failed one throws past it. This is a second
        // wait, so self has to be checked again afterwards.
        co_await auth->refreshProfile();
    } catch (const ApiError &e) {
        if (self)
            showError(e.message());
    } catch (...) {
        // Exceptions other than ApiError bring no text meant for the user, so a fixed message
        // stands in.
        if (self)
            showError(kSaveFailed);
    }
    // Reached after success and after either catch. Without it the button would stay loading and
    // m_busy would turn away every later save.
    if (self)
        setBusy(false);
}

} // namespace tarovel
