#pragma once

#include "ui/Page.h"

namespace velto {

// A page that only shows its title: the stand-in of a screen whose subsystem is still to come.
class PlaceholderPage : public ui::Page
{
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr);
};

} // namespace velto
