/*
 * The management screens open here under their headings; their contents (home,
 * blacklist, teams, users) are built in their own feature folders and replace these.
 */
export function TelaUsuarios() {
  return <h1>Usuários</h1>;
}
