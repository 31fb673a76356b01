#pragma once

#include <cstdint>

class QLabel;
class QSpinBox;
class QToolButton;

// One numeric statistic of the character editor: its four widgets and the accessors of its
// field in the statistics message (ruravor::Attributes, Skills or Specializations). The same
// accessors read the sheet's record and the instance modifier's record.
template<class Message> struct StatisticRow
{
    QLabel *label = nullptr;
    QSpinBox *spinBox = nullptr;
    QLabel *modifierLabel = nullptr;
    QToolButton *revertButton = nullptr;
    int32_t (Message::*getter)() const = nullptr;
    void (Message::*setter)(int32_t) = nullptr;
};
