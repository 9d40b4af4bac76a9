#pragma once

#include "ui/bill/add_bill_chips.h"

// The image chip of the entry page: "图片", followed by the number of the page's images in
// brackets when it has any. While the image panel is open it is drawn in the accent colour (bold,
// on the accent at 0.2) with a done mark, and reads as "关闭图片面板". A tap opens or closes the
// panel through the page.
class SubmitBillImageChip : public AddBillActionChip
{
    Q_OBJECT
public:
    SubmitBillImageChip(std::function<void()> onTap, QWidget *parent = nullptr);

    // The label for the number of images: "图片" for none, else "图片(n)".
    static QString labelFor(int count);
    void refresh(int count, bool panelOpen);
    bool panelOpen() const { return m_open; }

private:
    bool m_open = false;
};
