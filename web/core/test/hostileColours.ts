/** Role colours that would do more than colour an inline style. */
export const hostileColours = [
  '#000 0%, #000 1%), url(http://evil.test/x.png), linear-gradient(#000',
  'url(http://evil.test/x.png)',
  'red',
  'rgb(0, 0, 0)',
  '#12345',
  '#1234567',
  '#abcdeg',
  '#fff;background:url(x)',
  ' #ffffff',
  '#ffffff ',
  'var(--accent)',
  '',
];
