// Windows back end of host/platform/device_key.h: the key in CNG, where its
// private half never leaves the key storage. Every use of it, opening and
// making it included, happens on the key's threads; the Win32 layer
// serialises them, so calls that overlap make the key once.

#include "host/platform/device_key.h"

#include "host/platform/device_key_work.h"
#include "host/platform/windows/win32_device_key.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>

namespace host {

namespace {
Q_LOGGING_CATEGORY(lcDeviceKey, "tarovel.host.devicekey")

// Key work takes milliseconds; only a key being made, on a TPM, takes longer.
constexpr std::chrono::seconds kShutdownWait{5};

static_assert(sizeof(wchar_t) == sizeof(char16_t), "QString's UTF-16 is the system's wide text");

std::wstring_view wideView(const QString &text)
{
    return {reinterpret_cast<const wchar_t *>(text.utf16()), size_t(text.size())};
}

class CngDeviceKey final : public DeviceKey
{
public:
    ~CngDeviceKey() override
    {
        m_work.reset();
        if (!DeviceKeyWork::waitIdle(kShutdownWait))
            qCWarning(lcDeviceKey) << "key work still running as the device key goes";
    }

    void publicKey(PublicKeyDone done) override
    {
        m_work->run<std::optional<QString>>(
            []() -> std::optional<QString> {
                const std::string text = win32::exportDevicePublicKey();
                if (text.empty())
                    return std::nullopt;
                return QString::fromLatin1(text.data(), qsizetype(text.size()));
            },
            std::move(done));
    }

    void openSealed(QString key, QString iv, QString data, QString aad, OpenDone done) override
    {
        m_work->run<std::optional<QString>>(
            [key = std::move(key), iv = std::move(iv), data = std::move(data),
             aad = aad.toUtf8()]() -> std::optional<QString> {
                std::optional<std::string> opened = win32::openSealed(
                    wideView(key), wideView(iv), wideView(data), std::string_view(aad.constData(), size_t(aad.size())));
                if (!opened)
                    return std::nullopt;
                const QString text = QString::fromUtf8(opened->data(), qsizetype(opened->size()));
                win32::wipeString(*opened);
                return text;
            },
            std::move(done));
    }

private:
    std::unique_ptr<DeviceKeyWork> m_work = std::make_unique<DeviceKeyWork>();
};
} // namespace

std::unique_ptr<DeviceKey> DeviceKey::createPlatformKey()
{
    return std::make_unique<CngDeviceKey>();
}

} // namespace host
