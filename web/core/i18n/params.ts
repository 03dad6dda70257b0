/** The text form of a parameter; absent and null values read as `fallback`. */
export function paramText(value: unknown, fallback = ''): string {
  return value === undefined || value === null ? fallback : String(value);
}
