#include "conversationresources.h"

#include <QtGlobal>

// Outside any namespace: the resource registration must be.
static bool registerConversationResources()
{
    Q_INIT_RESOURCE(editor);
    Q_INIT_RESOURCE(conversations);
    return true;
}

void InitConversationResources()
{
    static const bool registered = registerConversationResources();
    Q_UNUSED(registered);
}
