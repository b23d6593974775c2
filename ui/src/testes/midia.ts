type Ouvinte = (evento: { matches: boolean }) => void;

const ouvintes = new Set<Ouvinte>();
let escuro = false;

/** jsdom has no matchMedia: this one answers the colour-scheme query and lets a test flip it. */
export function instalarMidia(): void {
  window.matchMedia = ((consulta: string) => ({
    get matches() {
      return consulta.includes("dark") ? escuro : false;
    },
    media: consulta,
    onchange: null,
    addEventListener: (_: string, fn: Ouvinte) => ouvintes.add(fn),
    removeEventListener: (_: string, fn: Ouvinte) => ouvintes.delete(fn),
    addListener: (fn: Ouvinte) => ouvintes.add(fn),
    removeListener: (fn: Ouvinte) => ouvintes.delete(fn),
    dispatchEvent: () => true,
  })) as unknown as typeof window.matchMedia;
}

export function definirSistemaEscuro(valor: boolean): void {
  escuro = valor;
  for (const fn of [...ouvintes]) fn({ matches: valor });
}
