export function NomeMarca({ className }: { className?: string }) {
  return <span className={className ? `nome-marca ${className}` : "nome-marca"}>MIRU</span>;
}
