/** The application's mark: a core with two orbits, drawn by the stylesheet. */
export function BrandMark({ className }: { className: string }) {
  return (
    <span className={className} aria-hidden="true">
      <span className="desktop-titlebar-mark-core" />
      <span className="desktop-titlebar-mark-orbit desktop-titlebar-mark-orbit-a" />
      <span className="desktop-titlebar-mark-orbit desktop-titlebar-mark-orbit-b" />
    </span>
  );
}
