// Panels of other screens replaced in tests by a marked section that keeps
// the props the page gave it. No client imports, so module mocks can load it.
/** The props each probed panel got on its latest render. */
export const panelProps = new Map<string, Record<string, unknown>>();

/** A panel that renders a marked section and remembers its props. */
export function probe(name: string) {
  return function PanelProbe(props: Record<string, unknown>) {
    panelProps.set(name, props);
    return <section data-testid={name} />;
  };
}

/** The latest props of a probed panel; fails when it is not on screen. */
export function propsOf<T = Record<string, (...args: never[]) => unknown>>(name: string): T {
  const props = panelProps.get(name);
  if (!props) throw new Error(`${name} was not rendered`);
  return props as T;
}
