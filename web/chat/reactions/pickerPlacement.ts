// Where the reaction picker stands on the page: under its anchor when it fits
// in the window, else above it, else as far inside the window as it goes.

interface Box {
  left: number;
  top: number;
  bottom: number;
}

interface Size {
  width: number;
  height: number;
}

const pickerMargin = 8;
const gap = 6;

export function placePicker(anchor: Box, picker: Size, window: Size): { left: number; top: number } {
  const below = anchor.bottom + gap;
  const above = anchor.top - gap - picker.height;
  const lowest = window.height - picker.height - pickerMargin;
  let top: number;
  if (below <= lowest) top = below;
  else if (above >= pickerMargin) top = above;
  else top = Math.max(pickerMargin, lowest);
  const rightmost = window.width - picker.width - pickerMargin;
  const left = Math.max(pickerMargin, Math.min(anchor.left, rightmost));
  return { left, top };
}
