#pragma once

#include <QObject>
#include <QPointer>

// The view-presenter contract of pages with loading logic. A page implements a `...View`
// (derived from IView) and creates its `...PresenterImpl` with itself as the view. The
// presenter reads the database and the server and calls the view back, through view(),
// which is null when no view was given or when the page that implemented it has ended.
class IView
{
public:
    virtual ~IView() = default;
};

template <typename V>
class IPresenter
{
public:
    explicit IPresenter(V *view = nullptr)
        : m_view(view), m_viewObject(dynamic_cast<QObject *>(static_cast<IView *>(view))),
          m_viewIsObject(m_viewObject != nullptr)
    {
    }
    virtual ~IPresenter() = default;

    V *view() const
    {
        if (!m_view)
            return nullptr;
        if (m_viewIsObject && m_viewObject.isNull())
            return nullptr;
        return m_view;
    }
    bool hasView() const { return view() != nullptr; }

private:
    V *m_view;
    QPointer<QObject> m_viewObject;
    bool m_viewIsObject;
};

// A generic pair of values.
template <typename A, typename B>
struct Pair
{
    A first{};
    B second{};
    bool operator==(const Pair &) const = default;
};
