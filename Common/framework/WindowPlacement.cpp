// Where a new language window goes on the screen, and keeping rectangles
// inside the screen's available area.
#include "Common/framework/Screen.h"
#include "Common/framework/Window.h"
#include "Universal/FailedAssertion.h"

namespace {

int Width(const QZ::Rect& r)
{
    return r.right - r.left;
}

int Height(const QZ::Rect& r)
{
    return r.bottom - r.top;
}

// Windows only stack over windows of their own layer: floating windows,
// dialogs, drawers, everything else.
int LayerOf(Window::WindowType type)
{
    // The numbers are only compared for equality, so their order means nothing. A type not listed
    // here shares layer 2 with the ordinary windows.
    switch (type) {
    case Window::kFloatingWindow:
    case Window::kUnusedType7:
    case Window::kGlobalFloatingWindow: return 0;
    case Window::kModalDialog:
    case Window::kMovableModalDialog:
    case Window::kPlainBox:
    case Window::kShadowedBox:
    case Window::kSheetWindow: return 1;
    case Window::kDrawerWindow: return 3;
    default: return 2;
    }
}

struct FrontmostOfLayer {
    int layer;
    Window* found;
};

// Returns false at the first window of the wanted layer, after storing it; found keeps its initial
// null when no window matches.
bool FindFrontmostOfLayer(Window* window, void* data)
{
    FrontmostOfLayer* search = static_cast<FrontmostOfLayer*>(data);
    if (LayerOf(window->mType) != search->layer) return true;
    search->found = window;
    return false;
}

QZ::Rect ScreenAvailable(int index)
{
    QZ::Rect bounds, available;
    GetScreenRects(index, &bounds, &available);
    return available;
}

void Offset(QZ::Rect* r, int dh, int dv)
{
    QZ::OffsetRect(r, (short)dh, (short)dv);
}

}  // namespace

int GetBestScreenNumForRect(const QZ::Rect& r)
{
    // The screen that overlaps the rectangle most; failing that the one
    // whose top-left is nearest; 0 when there is none.
    const int count = getScreenCount();
    // -1 means that no screen overlaps the rectangle yet, which lets the first overlap win
    // whatever its area.
    int best = -1;
    long bestArea = 0;
    long bestDistance = 0;
    int nearest = 0;
    for (int i = 0; i < count; ++i) {
        QZ::Rect bounds, available, overlap;
        if (!GetScreenRects(i, &bounds, &available)) continue;
        if (QZ::SectRect(&r, &bounds, &overlap)) {
            const long area = (long)Width(overlap) * Height(overlap);
            // Only a larger area replaces the best, so on a tie the lower screen index stays.
            if (best < 0 || area > bestArea) best = i, bestArea = area;
        }
        const long dh = bounds.left - r.left, dv = bounds.top - r.top;
        // The squared distance is enough, since it is only compared.
        const long distance = dh * dh + dv * dv;
        if (i == 0 || distance < bestDistance) nearest = i, bestDistance = distance;
    }
    return best >= 0 ? best : nearest;
}

void ConstrainRectToAvoidDockEtc(QZ::Rect* r, int option)
{
    QZ::Rect probe = *r;
    // A one-pixel probe makes the corner that stays put choose the screen, rather than the largest
    // overlap: top-left here, bottom-left for option 3.
    if (option == 2) QZ::SetRect(&probe, r->left, r->top, (short)(r->left + 1), (short)(r->top + 1));
    if (option == 3) QZ::SetRect(&probe, r->left, (short)(r->bottom - 1), (short)(r->left + 1), r->bottom);
    const QZ::Rect screen = ScreenAvailable(GetBestScreenNumForRect(probe));

    switch (option) {
    case 0:
        // Option 0 only moves, so the size survives and later steps win. On a screen from 0 to
        // 1000, a rectangle from -10 to 1090 goes to 2..1102, then to -102..998. Top comes last,
        // so an overly tall rectangle runs off the bottom.
        if (r->left < screen.left) Offset(r, screen.left + 2 - r->left, 0);
        if (r->bottom > screen.bottom) Offset(r, 0, screen.bottom - 2 - r->bottom);
        if (r->right > screen.right) Offset(r, screen.right - 2 - r->right, 0);
        if (r->top < screen.top + 25) Offset(r, 0, screen.top + 25 - r->top);
        break;
    case 1:
        // Here left is corrected after right, so the same rectangle ends at 2..1102 and the trim
        // below cuts it to 2..998.
        if (r->right > screen.right) Offset(r, screen.right - 2 - r->right, 0);
        if (r->bottom > screen.bottom) Offset(r, 0, screen.bottom - 2 - r->bottom);
        if (r->left < screen.left) Offset(r, screen.left + 2 - r->left, 0);
        if (r->top < screen.top + 25) Offset(r, 0, screen.top + 25 - r->top);
        if (r->right > screen.right - 2) r->right = (int16_t)(screen.right - 2);
        if (r->bottom > screen.bottom - 2) r->bottom = (int16_t)(screen.bottom - 2);
        break;
    case 2:
        if (r->bottom > screen.bottom - 2) r->bottom = (int16_t)(screen.bottom - 2);
        break;
    case 3:
        // Only the top edge moves, so the height shrinks and the bottom stays.
        if (r->top < screen.top) r->top = (int16_t)(screen.top + 2);
        break;
    }
}

void WindowPlacement(QZ::Rect* r, int placement, Window::WindowType type)
{
    if (!r) {
        DisplayRuntimeError(4, "../Common/ClassLib/window", 3327, "rBounds", nullptr);
        return;
    }
    FrontmostOfLayer search = {LayerOf(type), nullptr};
    Window::IterateWindowList(FindFrontmostOfLayer, &search);
    // Stays all zero when the layer has no window; placements 3 to 5 then choose their screen from
    // the point 0,0.
    QZ::Rect reference = {0, 0, 0, 0};
    if (search.found) search.found->GetWindowBounds(reference);

    const int width = Width(*r), height = Height(*r);
    // Placement 1 needs a window to centre over; without one the rectangle is centred on screen 0.
    if (placement == 1 && !search.found) placement = 2;
    switch (placement) {
    case 1:
        // Every placement shifts the rectangle by the computed amount, so it lands exactly there
        // only if it starts at 0,0.
        Offset(r, reference.left + (Width(reference) - width) / 2, reference.top + 30);
        break;
    case 2:
    case 3:
    case 5: {
        const QZ::Rect screen = ScreenAvailable(placement == 2 ? 0 : GetBestScreenNumForRect(reference));
        // With 600 pixels of spare height, divisor 3 leaves 200 above the window and divisor 2
        // leaves 300.
        const int divisor = placement == 5 ? 2 : 3;
        Offset(r, screen.left + (Width(screen) - width) / 2, screen.top + (Height(screen) - height) / divisor);
        break;
    }
    case 4: {
        const QZ::Rect screen = ScreenAvailable(GetBestScreenNumForRect(reference));
        // Tests the reference window's corner, not the new rectangle's; a larger new window is
        // left to the final constraint.
        if (search.found && reference.right + 20 <= screen.right && reference.bottom + 20 <= screen.bottom)
            Offset(r, reference.left + 20, reference.top + 20);
        else
            Offset(r, 10, 50);
        break;
    }
    default:
        Offset(r, 4, 100);
        break;
    }
    ConstrainRectToAvoidDockEtc(r, 0);
}
