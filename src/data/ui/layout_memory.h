#pragma once

#include <QList>
#include <QString>

class QAbstractItemView;
class QSplitter;
class QTreeWidget;
class QWidget;

// The user's own arrangement of the windows between runs: window size and position,
// splitter positions and list column widths. They are preferences of the person at the
// screen, not shop data, so they live in the Qt settings store and not in CONFIG.

// Puts the window where it was when it last closed; false when nothing is stored.
bool RestoreWindowGeometry(QWidget* window);
void SaveWindowGeometry(const QWidget* window);
// Splitters are stored by object name, within the window's object name.
bool RestoreSplitter(const QWidget* window, QSplitter* splitter);
void SaveSplitter(const QWidget* window, const QSplitter* splitter);

// Lays out the columns of a list filled by FillListView: number and date columns fit
// their figures, so they never hide at the window's first size; text columns share the
// rest of the width in the proportions the user last gave them (their design widths
// until then) and elide, showing the whole text in a tooltip. The layout follows
// every resize of the list; the user's drags are remembered by the list's object name.
void FitColumns(QTreeWidget* list);

// The rows of one column whose cells decide its width, gathered as the texts go by: the
// first of each shape of figure (digits are equally wide, so one of a shape is measured for
// all), or the few longest texts (where the widest one is).
class ColumnCandidates {
public:
    explicit ColumnCandidates(bool figures = false) : m_figures(figures) {}
    void add(int row, const QString& text);
    const QList<int>& rows() const { return m_rows; }

private:
    bool m_figures;
    QList<int> m_rows;
    QList<size_t> m_keys; // each row's shape (figures) or length (texts)
    size_t m_shortest = 0;
};
// FitColumns for a list just filled, whose cells worth measuring were gathered during the
// fill (one entry per column; hidden columns are left to be found when they are shown):
// no row is read again. The widths stay known until the rows change.
void FitColumns(QTreeWidget* list, const QList<ColumnCandidates>& candidates);

// The folder a file dialog of a kind (`key`: "export", ...) last saved into, `fallback`
// until one is remembered or when it is gone; and remembering it.
QString RememberedFolder(const QString& key, const QString& fallback);
void RememberFolder(const QString& key, const QString& folder);

// Shows the whole text of an elided cell in a tooltip.
void ShowElidedTextTips(QAbstractItemView* view);
