// What no name a person sets may hold: control characters (line and
// paragraph separators among them), halves of a surrogate pair standing
// alone, the explicit direction controls and the Arabic letter mark, which let
// a name read other than it is written ("evil" shown as "live"), and tag
// characters outside an emoji tag sequence (a subdivision flag), which hide
// text. Interlinear annotation characters hide the text between them, and
// noncharacters stand for nothing. A name also needs one character that
// shows: one made only of invisible characters, or of private-use characters
// no font draws the same for everyone, reads as nobody. Letters of right-to-left scripts,
// joiners inside words and emoji sequences are names like any other. Topics
// take the character rule too.
import { ApiError } from '../http.js';

const controlOrDirection = /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u2028\u2029\u202a-\u202e\u2066-\u2069]/;
const loneSurrogate = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;
/** A black flag followed by tag letters and the cancel tag: the one place tags belong. */
const emojiTagSequence = /\u{1F3F4}[\u{E0020}-\u{E007E}]+\u{E007F}/gu;
const tagCharacter = /[\u{E0000}-\u{E007F}]/u;
const annotationOrNoncharacter = /[\uFFF9-\uFFFB\p{Noncharacter_Code_Point}]/u;
/** Characters that draw nothing: blanks, marks on nothing, fillers, the default-ignorable ones and private use. */
const drawsNothing = /[\s\p{Default_Ignorable_Code_Point}\p{M}\p{Cc}\p{Cf}\p{Co}\u2800]/gu;

function nameCharactersAllowed(name: string): boolean {
  return (
    !controlOrDirection.test(name) &&
    !loneSurrogate.test(name) &&
    !annotationOrNoncharacter.test(name) &&
    !tagCharacter.test(name.replace(emojiTagSequence, ''))
  );
}

/** Whether some character of the text shows. */
function hasVisibleCharacter(text: string): boolean {
  return text.replace(drawsNothing, '') !== '';
}

/** Refuses a name with characters no name may hold, or with none that shows; the same answer wherever a name is set. */
export function checkNameCharacters(name: string): string {
  if (!nameCharactersAllowed(name)) {
    throw new ApiError(400, 'request.name_characters_invalid', 'A name cannot hold control characters, lone surrogates, tag characters, annotation characters, noncharacters or text-direction controls.');
  }
  if (name !== '' && !hasVisibleCharacter(name)) {
    throw new ApiError(400, 'request.name_characters_invalid', 'A name needs at least one visible character.');
  }
  return name;
}

/** Refuses a topic with characters no label may hold. */
export function checkTopicCharacters(topic: string): string {
  if (!nameCharactersAllowed(topic)) {
    throw new ApiError(400, 'channels.topic_invalid', 'A topic cannot hold control characters, lone surrogates, tag characters, annotation characters, noncharacters or text-direction controls.');
  }
  return topic;
}
