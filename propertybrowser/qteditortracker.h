#pragma once

#include <QHash>
#include <QList>
#include <QVariant>

class QtProperty;

// The open editors of one factory: which property each edits and the value it showed when it
// was last filled, so that leaving an editor unchanged writes nothing.
template<class Editor> class QtEditorTracker
{
public:
    void add(QtProperty *property, Editor *editor, const QVariant &shown)
    {
        m_editors[property].append(editor);
        m_entries.insert(editor, { property, shown });
    }

    QList<Editor *> editors(QtProperty *property) const { return m_editors.value(property); }

    // Null once the property is gone: a late editingFinished then writes nothing.
    QtProperty *property(const Editor *editor) const
    {
        return m_entries.value(const_cast<Editor *>(editor)).property;
    }

    QVariant shown(const Editor *editor) const
    {
        return m_entries.value(const_cast<Editor *>(editor)).shown;
    }

    void setShown(Editor *editor, const QVariant &shown)
    {
        const auto it = m_entries.find(editor);
        if (it != m_entries.end())
            it->shown = shown;
    }

    void removeEditor(Editor *editor)
    {
        const Entry entry = m_entries.take(editor);
        if (!entry.property)
            return;
        const auto it = m_editors.find(entry.property);
        if (it == m_editors.end())
            return;
        it->removeOne(editor);
        if (it->isEmpty())
            m_editors.erase(it);
    }

    void removeProperty(QtProperty *property)
    {
        const QList<Editor *> editors = m_editors.take(property);
        for (Editor *editor : editors)
            m_entries.remove(editor);
    }

private:
    struct Entry
    {
        QtProperty *property = nullptr;
        QVariant shown;
    };
    QHash<QtProperty *, QList<Editor *>> m_editors;
    QHash<Editor *, Entry> m_entries;
};
