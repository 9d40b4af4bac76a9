#include "ui/base/abs_page_view_sub_state.h"

AbsPageViewSubState::AbsPageViewSubState(QWidget *parent) : QWidget(parent)
{}

AbsPageViewSubState::~AbsPageViewSubState()
{
    endState();
}

void AbsPageViewSubState::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startState(); // only the first call counts
}
