#pragma once

#include "core/bean/asset_diff_params.h"
#include "core/bean/book.h"
#include "core/bean/category.h"
#include "ui/base/base_state.h"

#include <QWidget>

#include <functional>
#include <optional>

class OptionItem;
class PNTextField;
class PNButtonBase;
class QLabel;

// The guide above the adjustment: what "生成" and "不生成" do, with a close button that hides it
// for good for this user.
class AssetDiffHintWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AssetDiffHintWidget(std::function<void()> onClose, QWidget *parent = nullptr);
    QWidget *closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_close = nullptr;
};

// The balance adjustment the account form opens when an edited balance changed: the
// difference, its bill type, the category, the flags and the remark of the bill the server may
// record. "生成" hands the parameters to the callback, "不生成" hands none; both close the page
// first. Going back calls nothing.
class AssetDiffPage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    using OnResult = std::function<void(std::optional<AssetDiffParams> params)>;

    AssetDiffPage(double oldBalance, double newBalance, OnResult onResult, QWidget *parent = nullptr);

    double oldBalance() const { return m_old; }
    double newBalance() const { return m_new; }
    int billType() const { return m_billType; }
    const std::optional<Category> &chosenCategory() const { return m_category; }
    int flags() const { return m_flags; }
    bool flagOptionOn() const { return m_flagOpen; }
    const Book &book() const { return m_book; }

    AssetDiffHintWidget *guide() const { return m_guide; }
    QLabel *differenceLabel() const { return m_difference; }
    QLabel *typeLabel() const { return m_typeText; }
    OptionItem *categoryRow() const { return m_categoryRow; }
    QLabel *categoryLabel() const { return m_categoryText; }
    OptionItem *flagRow() const { return m_flagRow; }
    QLabel *flagLabel() const { return m_flagText; }
    PNTextField *remarkField() const { return m_remark; }
    PNButtonBase *noButton() const { return m_no; }
    PNButtonBase *yesButton() const { return m_yes; }

    void _chooseCategory();
    void _openBillFlagDialog();
    void _confirmResult(bool create);
    // A category chosen in the chooser.
    void setCategory(const Category &category);
    // The flag dialog's answer.
    void onFlagAnswer(bool switchOn, int flags);

protected:
    void onStateStarted() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _loadInitData();
    void updateCategory();
    void updateFlag();

    double m_old;
    double m_new;
    OnResult m_onResult;
    int m_billType;
    std::optional<Category> m_category;
    int m_flags = 0;
    bool m_flagOpen = true;
    Book m_book;
    bool m_done = false;

    AssetDiffHintWidget *m_guide = nullptr;
    QLabel *m_difference = nullptr;
    QLabel *m_typeText = nullptr;
    OptionItem *m_categoryRow = nullptr;
    QLabel *m_categoryText = nullptr;
    OptionItem *m_flagRow = nullptr;
    QLabel *m_flagText = nullptr;
    PNTextField *m_remark = nullptr;
    PNButtonBase *m_no = nullptr;
    PNButtonBase *m_yes = nullptr;
};
