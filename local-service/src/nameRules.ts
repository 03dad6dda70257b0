// What no name a person sets may hold: control characters, halves of a
// surrogate pair standing alone, and the explicit direction controls, which
// let a name read other than it is written ("evil" shown as "live").
// Letters of right-to-left scripts are names like any other.
import { ApiError } from './http.js';

const controlOrDirection = /[\u0000-\u001f\u007f-\u009f\u200e\u200f\u202a-\u202e\u2066-\u2069]/;
const loneSurrogate = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;

export function nameCharactersAllowed(name: string): boolean {
  return !controlOrDirection.test(name) && !loneSurrogate.test(name);
}

/** Refuses a name with characters no name may hold; the same answer wherever a name is set. */
export function checkNameCharacters(name: string): string {
  if (!nameCharactersAllowed(name)) {
    throw new ApiError(400, 'request.name_characters_invalid', 'A name cannot hold control characters, lone surrogates or text-direction controls.');
  }
  return name;
}
