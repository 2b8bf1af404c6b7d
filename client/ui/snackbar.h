#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QAbstractButton;

namespace tarovel {

class ShadowUnderlay;

// The floating bar of snack bars and of the app-wide toast: rounded, dark on
// the light theme and light on the dark one, with an optional text action.
class Snackbar : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultDuration{4000};

    explicit Snackbar(const QString &text, QWidget *parent = nullptr);
    ~Snackbar() override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    // An empty label shows no action. The bar stays up after a press; the
    // action decides what happens next.
    void setAction(const QString &label, std::function<void()> action);
    QString actionLabel() const;
    // Replaces the theme's fill and text colours (the sign-in screens' danger look).
    void setColours(const QColor &fill, const QColor &text);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // The width the bar takes when up to maxWidth is free.
    int preferredWidth(int maxWidth) const;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QColor fillColour() const;
    QColor textColour() const;
    QFont textFont() const;
    int actionWidth() const;

    QString m_text;
    std::optional<QColor> m_fill;
    std::optional<QColor> m_textColour;
    QAbstractButton *m_action = nullptr;
    std::function<void()> m_onAction;
    ShadowUnderlay *m_shadow = nullptr;
};

// Shows the text for four seconds in the page's window, after any snack bar
// still showing. Nothing happens when the page is gone (a null QPointer) or
// has no WindowLayers above it.
void showSnackText(QWidget *page, const QString &text);

// The same with its own time and, when given, its own fill (text in white, or
// in near black on the dark palette, whose fills are light).
void showSnack(QWidget *page, const QString &text, std::chrono::milliseconds duration,
               std::optional<QColor> fill = std::nullopt);

} // namespace tarovel
