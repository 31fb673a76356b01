#include "turnedimages.h"

#include "imagecache.h"
#include "ruravor.pb.h"

#include <QHash>
#include <QPair>

namespace {

struct Kept
{
    // Who the definition is: the same control block, still alive. An address of a definition
    // gone may be taken by a new one.
    std::weak_ptr<const ruravor::PropDef> definition;
    TurnedImage picture;
};

using Key = QPair<const ruravor::PropDef *, int>;

QHash<Key, Kept> &kept()
{
    static QHash<Key, Kept> pictures;
    return pictures;
}

bool sameDefinition(const std::weak_ptr<const ruravor::PropDef> &kept,
                    const std::shared_ptr<const ruravor::PropDef> &definition)
{
    return !kept.owner_before(definition) && !definition.owner_before(kept) && !kept.expired();
}

} // namespace

const TurnedImage *TurnedImages::find(const std::shared_ptr<const ruravor::PropDef> &definition,
                                      int orientation)
{
    if (!definition)
        return nullptr;
    const auto found = kept().constFind(Key(definition.get(), orientation));
    if (found == kept().cend() || !sameDefinition(found->definition, definition))
        return nullptr;
    // Emptied image caches mean images read again: the next drawing takes them.
    const auto cached = PixmapCache().constFind(found->picture.pixmapKey);
    if (cached == PixmapCache().cend() || cached->cacheKey() != found->picture.pixmap.cacheKey())
        return nullptr;
    return &found->picture;
}

void TurnedImages::keep(const std::shared_ptr<const ruravor::PropDef> &definition, int orientation,
                        const TurnedImage &picture)
{
    if (!definition || picture.pixmap.isNull())
        return;
    QHash<Key, Kept> &pictures = kept();
    // Those of definitions gone go once there are many.
    if (pictures.size() >= 4096) {
        for (auto it = pictures.begin(); it != pictures.end();) {
            if (it->definition.expired())
                it = pictures.erase(it);
            else
                ++it;
        }
    }
    pictures.insert(Key(definition.get(), orientation), { definition, picture });
}
