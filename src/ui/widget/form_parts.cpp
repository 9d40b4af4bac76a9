/*
 * Helpers for forms: rows that show a value, removal of parts that are being replaced, path text
 * that can wrap, and a sheet that its own content can close.
 */
#include "ui/widget/form_parts.h"

namespace FormParts {

TextStyle valueStyle(bool chosen)
{
    const ThemeData &t = ThemeManager::current();
    return t.textTheme.bodyMedium.withColor(chosen ? t.scheme.secondary : t.hintColor);
}

ListTileWithLongTrailing *valueRow(const char *name, const QString &title, const QString &subtitle,
                                   const QString &value, bool chosen, std::function<void()> onTap)
{
    auto *row = new ListTileWithLongTrailing({.title = title,
                                              .subtitle = subtitle,
                                              .trailingText = value,
                                              .onTap = std::move(onTap),
                                              .trailingStyle = valueStyle(chosen)});
    row->setObjectName(QString::fromLatin1(name));
    // The trailing part may be absent, so it is named only when there is one: a row named "date"
    // gets a part named "dateValue".
    if (row->trailingPart())
        row->trailingPart()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
    return row;
}

void retire(QWidget *part)
{
    if (!part)
        return;
    part->hide();
    // The part stays in the object tree until the event loop deletes it. Clearing the names keeps
    // a lookup by name from finding the old widgets instead of their replacements.
    part->setObjectName(QString());
    for (QObject *child : part->findChildren<QObject *>())
        child->setObjectName(QString());
    part->deleteLater();
}

QString breakablePath(const QString &path)
{
    QString out = path;
    // A zero-width space after each separator gives the label a place to wrap. The result is for
    // display only, as it no longer equals the real path.
    out.replace(u'/', QStringLiteral("/\u200B"));
    out.replace(u'\\', QStringLiteral("\\\u200B"));
    return out;
}

// Copies share one pointer cell, so a callback that captured a copy before show() still finds the
// content. Once the widget is destroyed the QPointer turns null and close() does nothing.
SelfClosingSheet::SelfClosingSheet() : m_content(std::make_shared<QPointer<QWidget>>())
{}

RouteHandle SelfClosingSheet::show(const QWidget *context, QWidget *content, SheetOptions options) const
{
    *m_content = content;
    return showSheet(context, content, options);
}

void SelfClosingSheet::close() const
{
    if (*m_content)
        closeRoute(*m_content);
}

QWidget *SelfClosingSheet::content() const
{
    return *m_content;
}

} // namespace FormParts
