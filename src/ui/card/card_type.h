#pragma once

#include <QString>

// The kinds of card the notebook keeps.
namespace CardType {
inline constexpr int kAll = -1; // the list's choice of every type
inline constexpr int kDebit = 0;
inline constexpr int kCredit = 1;
inline constexpr int kPassbook = 2;
inline constexpr int kSecurities = 3;
inline constexpr int kCount = 4;

// "储蓄卡", "信用卡", "银行存折" or "证券账户"; the empty text for any other type.
QString name(int type);
} // namespace CardType
