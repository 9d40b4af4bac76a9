/*
 * Builds and recognises avatar addresses as plain strings, with each finished address passing
 * through Configs::builtInAddress. The built-in addresses share one prefix, so telling them apart
 * is a prefix comparison that ignores the number.
 */
#include "ui/account/avatar/random_avatar_generator.h"

#include "core/config/configs.h"
#include "pennora/build_settings.h"

#include <QRandomGenerator>

namespace {
// The static inside the function is created on the first call, so no order of static
// initialisation matters.
std::function<int()> &numberSource()
{
    static std::function<int()> source;
    return source;
}
} // namespace

QString RandomAvatarGenerator::builtInPrefix()
{
    return Configs::builtInAddress(QString::fromUtf8(BuildSettings::avatarHost) + QStringLiteral("avatar/randv1_"));
}

QString RandomAvatarGenerator::builtInAddress(int n)
{
    return builtInPrefix() + QString::number(n) + QStringLiteral(".png");
}

QString RandomAvatarGenerator::getRandomImageKey()
{
    // An empty std::function counts as false and leads to the random draw. bounded leaves out its
    // upper end, so kCount + 1 keeps 748 drawable.
    const int n = numberSource() ? numberSource()() : int(QRandomGenerator::global()->bounded(1, kCount + 1));
    return builtInAddress(n);
}

bool RandomAvatarGenerator::isRandomAvatar(const QString &address)
{
    return !address.isEmpty() && address.startsWith(builtInPrefix());
}

QString RandomAvatarGenerator::assembleUploadUserAvatar(const QString &key)
{
    return Configs::builtInAddress(QString::fromUtf8(BuildSettings::userImageHost) + QLatin1Char('/') + key +
                                   QStringLiteral("!pennorawebp"));
}

void RandomAvatarGenerator::setNumberSourceForTests(std::function<int()> source)
{
    numberSource() = std::move(source);
}
