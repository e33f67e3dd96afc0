#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Td;

// A category of elements (CAT) with its markup percent.
struct Category {
    int id = 0;
    QString name;
    double proc = 0;
};

// Fills an empty CAT from the category names kept as texts with NN 101: each keeps
// its text's id. True when it ran.
bool SeedCategories(Td& td);

// Every group text of every price list, sorted ignoring letter case, without an
// empty one; the category names kept as texts are left out.
QStringList CategoryGroupTexts(Td& td);

// The categories in the order the table gives them; the ones read before a failure
// (logged). Never throws.
QList<Category> LoadCategories(Td& td);

// The stored group list of a category, "group~group~".
QString CategoryGroupList(Td& td, int categoryId);
// True when the group is a member: one whole "~"-ended entry of the list is its text.
bool IsGroupInList(const QString& groupList, const QString& group);
// Stores the groups, in the order given, each followed by "~"; false, with nothing
// stored, when the list does not fit.
bool StoreCategoryGroups(Td& td, int categoryId, const QStringList& groups);

// A name as typed; an empty one is stored as "0".
bool StoreCategoryName(Td& td, int categoryId, const QString& name);
// A percent as typed with a decimal point; an empty one is 0. False, and nothing
// stored, when the text is not a number.
bool StoreCategoryPercent(Td& td, int categoryId, const QString& percent);

// A new category with the markup 0 and no groups; its id, 0 when the insert failed.
int AddCategory(Td& td, const QString& name);
bool DeleteCategory(Td& td, int categoryId);

// Gives every document item the category its element has now.
bool ReassignItemCategories(Td& td);
