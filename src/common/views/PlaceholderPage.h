#pragma once

#include "ui/Page.h"

namespace velto {

// A page that only shows its title: the stand-in of a screen whose subsystem is still to come.
// One pushed over another page carries the back bar, so the merchant can leave it.
class PlaceholderPage : public ui::Page
{
    Q_OBJECT
public:
    enum class Shown
    {
        InPlace,
        Pushed
    };
    explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr, Shown shown = Shown::InPlace);
};

} // namespace velto
