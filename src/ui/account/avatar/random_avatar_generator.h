#pragma once

#include <QString>

#include <functional>

// The addresses of avatars: the built-in pictures ("<avatar host>avatar/randv1_<n>.png", n
// from 1 to 748) and pictures the user uploaded ("<image host>/<storage key>!pennorawebp").
class RandomAvatarGenerator
{
public:
    static constexpr int kCount = 748;

    // A new built-in picture, drawn uniformly.
    static QString getRandomImageKey();
    // Whether the address is one of the built-in pictures.
    static bool isRandomAvatar(const QString &address);
    // The address of an uploaded picture stored under the key.
    static QString assembleUploadUserAvatar(const QString &key);

    // The built-in address of picture n.
    static QString builtInAddress(int n);
    // The start every built-in address has.
    static QString builtInPrefix();

    // Tests pick the numbers (from 1 to kCount); none returns to random ones.
    static void setNumberSourceForTests(std::function<int()> source);
};
