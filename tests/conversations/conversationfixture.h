#pragma once

#include "modaldriver.h"

#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

// Answers the message boxes that come one after another with the given buttons (by text,
// without "&"; an empty text or one the box lacks takes its default button) and records each
// as "title | text". A dialog that is no message box is recorded by its class and left to
// the driver's reject. Kept apart from DialogScript and answerBox, which reject a box that
// lacks the named button rather than press its default one.
class BoxAnswers
{
public:
    explicit BoxAnswers(const QStringList &buttons = {});
    // "title | text" of each box, and its informative text.
    QStringList seen;
    QStringList details;

private:
    void arm();
    void answer(QWidget *modal);

    QStringList m_buttons;
    QObject m_context;
    std::unique_ptr<ModalDriver> m_driver;
};
