// Put first on the include path of the logic layers: every QtWidgets header includes this one.
#error "A logic layer must not include Qt Widgets; move this code into a view or the ui layer."
