#pragma once

#include <QList>
#include <QString>

#include <memory>

// A field's text with its cursor position.
struct TextEditingValue
{
    QString text;
    int cursor = -1; // -1: at the end
    bool operator==(const TextEditingValue &) const = default;
};

// An input rule applied to every edit of a field: gets the value before and after the edit
// and returns the value to keep (the old one to refuse the edit).
class TextInputFormatter
{
public:
    virtual ~TextInputFormatter() = default;
    virtual TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                              const TextEditingValue &newValue) const = 0;
};

using TextInputFormatters = QList<std::shared_ptr<const TextInputFormatter>>;
