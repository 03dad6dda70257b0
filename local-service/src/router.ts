/**
 * Path templates such as "/api/servers/{serverId}/channels". Segments are split on
 * the raw path, so a percent-encoded "/" stays inside its segment; parameters are
 * decoded after matching.
 */
export interface CompiledPath {
  template: string;
  segments: Array<{ literal: string } | { param: string }>;
}

export function compilePath(template: string): CompiledPath {
  const segments = splitPath(template).map((segment) => {
    const param = /^\{([A-Za-z][A-Za-z0-9]*)\}$/.exec(segment);
    return param ? { param: param[1]! } : { literal: segment };
  });
  return { template, segments };
}

export function splitPath(path: string): string[] {
  return path.split('/').filter((segment, index) => !(index === 0 && segment === ''));
}

/** Parameters by name, or null when the path does not fit the template. */
export function matchPath(compiled: CompiledPath, rawSegments: string[]): Record<string, string> | null {
  if (rawSegments.length !== compiled.segments.length) return null;
  const params: Record<string, string> = {};
  for (let i = 0; i < rawSegments.length; i += 1) {
    const segment = compiled.segments[i]!;
    const raw = rawSegments[i]!;
    if ('literal' in segment) {
      if (segment.literal !== raw) return null;
    } else {
      if (raw === '') return null;
      let decoded: string;
      try {
        decoded = decodeURIComponent(raw);
      } catch {
        return null;
      }
      params[segment.param] = decoded;
    }
  }
  return params;
}

/** Literal segments win over parameters, earlier segments first. */
export function specificity(compiled: CompiledPath): string {
  return compiled.segments.map((segment) => ('literal' in segment ? '1' : '0')).join('');
}

/** The template with parameter names blanked, for comparing shapes. */
export function pathShape(template: string): string {
  return template.replace(/\{[^}]+\}/g, '{}');
}
