#pragma once

#include <QSplitter>

#include <functional>

// A splitter whose drags a rule may refuse: a refused drag leaves the splitter where it is.
class LimitedSplitter : public QSplitter {
    Q_OBJECT
public:
    // Gets the position the first handle would move to, in the splitter's coordinates.
    using CanResize = std::function<bool(int position)>;

    explicit LimitedSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);
    void setCanResize(CanResize rule) { m_canResize = std::move(rule); }
    bool canResize(int position) const { return !m_canResize || m_canResize(position); }

protected:
    QSplitterHandle* createHandle() override;

private:
    CanResize m_canResize;
};
