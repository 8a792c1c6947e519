#include "app/startup.h"

std::unique_ptr<TForm1> startMainWindow(FormEnvironment environment, const QString& fileAtStart)
{
    auto form = std::make_unique<TForm1>(std::move(environment));
    form->show();
    if (!fileAtStart.isEmpty())
        form->openFileFromDesktop(fileAtStart);
    return form;
}
