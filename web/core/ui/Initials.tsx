// Letters shown in place of a picture. The style sheet draws them from an
// attribute, so they are no text of the page, as a picture would not be: a
// control named after its person or server neither reads them out nor has to
// repeat them in its name.
export function Initials({ text, className }: { text: string; className?: string }) {
  return <span className={className ? `drawn-initials ${className}` : 'drawn-initials'} data-initials={text} aria-hidden="true" />;
}
