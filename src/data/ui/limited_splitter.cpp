/*
 * Gives LimitedSplitter handles that check each left-button drag against the splitter's rule
 * before the base class moves anything. On press the handle records how far into itself the cursor
 * grabbed it. On each move it subtracts that offset from the cursor's position in the splitter to
 * get where the handle would go, and swallows the move when canResize refuses it.
 */
#include "data/ui/limited_splitter.h"

#include <QMouseEvent>

namespace {

class LimitedSplitterHandle : public QSplitterHandle {
public:
    LimitedSplitterHandle(Qt::Orientation orientation, LimitedSplitter* parent)
        : QSplitterHandle(orientation, parent)
        , m_splitter(parent)
    {
    }

protected:
    // The offset keeps the checked position equal to the handle's edge: pressed 3 pixels into the
    // handle, a cursor at 203 tests position 200.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_offset = pick(event->position().toPoint());
        QSplitterHandle::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton) {
            // The same position the base class would move to.
            const int position = pick(m_splitter->mapFromGlobal(event->globalPosition().toPoint())) - m_offset;
            if (!m_splitter->canResize(position)) {
                event->accept();
                return;
            }
        }
        QSplitterHandle::mouseMoveEvent(event);
    }

private:
    int pick(const QPoint& p) const { return orientation() == Qt::Horizontal ? p.x() : p.y(); }

    LimitedSplitter* m_splitter;
    int m_offset = 0;
};

} // namespace

LimitedSplitter::LimitedSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    setChildrenCollapsible(false);
    // With live resizing each refused move event leaves the panes exactly where they were.
    setOpaqueResize(true);
}

QSplitterHandle* LimitedSplitter::createHandle()
{
    return new LimitedSplitterHandle(orientation(), this);
}
